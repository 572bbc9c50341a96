#include "runners/LutrisConfig.h"

#include "runners/Lutris.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <string>

namespace Lutris {

namespace {

// The sections read from a configuration (the game's, the Wine runner's,
// its name) are a few hundred bytes.
constexpr qsizetype MaxSectionsSize = qsizetype(64) << 10;
// Parsed configurations kept between searches, all of them together.
constexpr qsizetype MaxKeptChars = qsizetype(1) << 20;
constexpr qsizetype MaxKept = 8192;

// The top-level entries a start needs ("game", "wine", "name",
// "game_slug"), cut from a configuration written in block style as
// Lutris writes it (PyYAML, one key per line at the left margin): the
// installer's script and variables, most of an installed game's
// configuration, are then never parsed. `whole` is set when the text is
// not in that shape and must be parsed whole; nothing when the entries
// are larger than any Lutris writes.
std::optional<QByteArray> wantedEntries(const QByteArray &bytes, bool *whole)
{
    static const QByteArray wanted[] = {"game", "wine", "name", "game_slug"};
    const auto isKeyChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    };
    QByteArray out;
    bool keep = false;
    bool seenKey = false;
    qsizetype start = 0;
    *whole = false;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line(bytes.constData() + start, end - start);
        const char first = line.isEmpty() ? ' ' : line.front();
        // Indented lines, comments and a list's items at the margin (PyYAML
        // does not indent a sequence inside a map) belong to the entry above.
        const bool continuation = first == ' ' || first == '\t' || first == '#' || first == '\r'
                                  || (first == '-' && seenKey && !line.startsWith("---"));
        if (!continuation) {
            qsizetype colon = 0;
            while (colon < line.size() && isKeyChar(line[colon]))
                ++colon;
            const bool plainKey = colon > 0 && first != '-' && colon < line.size() && line[colon] == ':'
                                  && (colon + 1 == line.size() || line[colon + 1] == ' ' || line[colon + 1] == '\r');
            if (!plainKey) {
                *whole = true;
                return QByteArray();
            }
            seenKey = true;
            keep = false;
            for (const QByteArray &key : wanted)
                keep = keep || line.first(colon) == key;
        }
        if (keep) {
            out.append(line.data(), line.size());
            out.append('\n');
            if (out.size() > MaxSectionsSize)
                return std::nullopt;
        }
        start = end + 1;
    }
    return out;
}

// Configurations parsed in earlier searches, while their files stay the
// same: a launch and the settings dialog ask about the same unchanged
// files again and again, and parsing is nearly all a search costs. A file
// is the same while its identity, size and both times are: no program
// writes a file without moving its change time.
struct Kept {
    DiskFile::Stamp stamp;
    std::optional<Parsed> parsed;
};

QMutex g_keptLock;
QHash<QString, Kept> g_kept;
qsizetype g_keptChars = 0;

} // namespace

YAML::Node parseYaml(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return YAML::Node();
    try {
        return YAML::Load(std::string(bytes.constData(), size_t(bytes.size())));
    } catch (...) {
        return YAML::Node();
    }
}

QString text(const YAML::Node &map, const char *key)
{
    try {
        if (!map.IsMap())
            return QString();
        const YAML::Node value = map[key];
        if (!value.IsScalar())
            return QString();
        return QString::fromStdString(value.Scalar()).trimmed();
    } catch (...) {
        return QString();
    }
}

YAML::Node section(const YAML::Node &map, const char *key)
{
    try {
        if (map.IsMap()) {
            const YAML::Node value = map[key];
            if (value.IsMap())
                return value;
        }
    } catch (...) {
    }
    return YAML::Node();
}

bool hasSection(const YAML::Node &map, const char *key)
{
    try {
        if (!map.IsMap())
            return false;
        const YAML::Node value = map[key];
        return value.IsMap() || value.IsNull();
    } catch (...) {
        return false;
    }
}

Outcome parseConfig(const QByteArray &bytes, Budget &budget, Parsed &parsed)
{
    bool whole = false;
    const std::optional<QByteArray> entries = wantedEntries(bytes, &whole);
    if (!entries)
        return Outcome::NotConfiguration;
    YAML::Node document;
    if (!whole) {
        if (entries->isEmpty())
            return Outcome::NotConfiguration; // no game in it
        if (entries->size() > budget.parse)
            return Outcome::OverBudget;
        budget.parse -= entries->size();
        document = parseYaml(*entries);
    }
    // Not in Lutris' own shape (flow style, an alias to an anchor in the
    // parts left out): the whole text.
    if (!document.IsMap()) {
        if (bytes.size() > budget.parse)
            return Outcome::OverBudget;
        budget.parse -= bytes.size();
        document = parseYaml(bytes);
    }
    if (!document.IsMap())
        return Outcome::NotConfiguration;
    const YAML::Node game = section(document, "game");
    const YAML::Node wine = section(document, "wine");
    parsed.exe = text(game, "exe");
    parsed.prefix = text(game, "prefix");
    parsed.wineSection = hasSection(document, "wine");
    parsed.wineVersion = text(wine, "version");
    parsed.customWine = text(wine, "custom_wine_path");
    parsed.name = text(document, "name");
    parsed.gameSlug = text(document, "game_slug");
    return Outcome::Parsed;
}

std::optional<std::optional<Parsed>> keptConfig(const QString &file, const DiskFile::Stamp &stamp)
{
    QMutexLocker locked(&g_keptLock);
    const auto kept = g_kept.constFind(file);
    if (kept == g_kept.constEnd() || !(kept->stamp == stamp))
        return std::nullopt;
    return kept->parsed;
}

void keepConfig(const QString &file, const DiskFile::Stamp &stamp, const std::optional<Parsed> &parsed)
{
    const qsizetype chars = file.size() + (parsed ? parsed->chars() : 0);
    QMutexLocker locked(&g_keptLock);
    if (const auto old = g_kept.constFind(file); old != g_kept.constEnd()) {
        g_keptChars -= old.key().size() + (old->parsed ? old->parsed->chars() : 0);
        g_kept.erase(old);
    }
    if (chars > MaxKeptChars / 64)
        return;
    if (g_kept.size() >= MaxKept || g_keptChars + chars > MaxKeptChars) {
        g_kept.clear();
        g_keptChars = 0;
    }
    g_kept.insert(file, {stamp, parsed});
    g_keptChars += chars;
}

// The config file is named "<slug>-<seconds since the epoch>.yml" when
// Lutris writes it (lutris/config.py); the slug is the name without that
// stamp.
QString slugFromFileName(const QString &fileName)
{
    static const QRegularExpression stamped(QStringLiteral("^(.+)-[0-9]+$"));
    const QString base = fileName.left(fileName.lastIndexOf(u'.'));
    const QRegularExpressionMatch match = stamped.match(base);
    return match.hasMatch() ? match.captured(1) : base;
}

namespace Testing {

void forgetConfigurations()
{
    QMutexLocker locked(&g_keptLock);
    g_kept.clear();
    g_keptChars = 0;
}

} // namespace Testing

} // namespace Lutris
