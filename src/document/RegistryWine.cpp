#include "document/Registry.h"

#include "document/RegistryData.h"
#include "platform/DiskFile.h"

#include <QDir>

#include <algorithm>
#include <vector>

// getRegValue on systems without a registry of their own: the registry
// files of the user's Wine prefix.
namespace Registry {

using namespace Detail;

namespace {

// What the ANSI query hands over: text types converted from UTF-16 to the
// 8-bit code page (so the size counts bytes of that code page), the rest
// as stored.
QByteArray asQueried(const Value &value)
{
    if (value.type != TypeString && value.type != TypeExpandString
        && value.type != TypeMultiString)
        return value.data;
    QString text(value.data.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(value.data.at(2 * i)) | (uchar(value.data.at(2 * i + 1)) << 8)));
    return text.toLocal8Bit();
}

// The answers given last, each with the stamp of the hive file it came
// from. The window asks for the same value at every title, that is at
// every keystroke; while the file stands as it did, the answer does too.
// (A rewrite that keeps the inode, the size and both times to the
// nanosecond goes unseen; Wine itself writes a new file and renames it.)
struct Answer {
    QString file, subKey, valueName;
    DiskFile::Stamp stamp;
    QString text;
};

std::vector<Answer> &answers()
{
    static std::vector<Answer> kept;
    return kept;
}

constexpr size_t KeptAnswers = 8;

} // namespace

QString getRegValue(qint32 rootKey, const QString &subKey, const QString &valueName)
{
    if (!isRootKey(rootKey))
        return QString();
    QString hiveFile;
    if (rootKey == HKEY_CURRENT_USER)
        hiveFile = QStringLiteral("user.reg");
    else if (rootKey == HKEY_LOCAL_MACHINE)
        hiveFile = QStringLiteral("system.reg");
    else
        return QString(); // no file of the prefix holds these roots

    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    const QString file = prefix + QLatin1Char('/') + hiveFile;

    const Result<DiskFile::Stamp> stamped = DiskFile::stampOf(file);
    if (!stamped.ok())
        return QString();
    const DiskFile::Stamp &now = stamped.value();
    std::vector<Answer> &kept = answers();
    const auto same = [&](const Answer &a) {
        return a.file == file && a.subKey == subKey && a.valueName == valueName;
    };
    const auto known = std::find_if(kept.begin(), kept.end(), same);
    if (known != kept.end() && known->stamp == now)
        return known->text;

    // Not a regular file (a pipe would never end), over the reader's limit,
    // or unreadable: no registry, so no value. Not kept: it may mend.
    // Looked through where it lies: a registry runs to megabytes, and
    // copying it first would cost more than finding the value does.
    DiskFile::Stamp read;
    QString text;
    const Result<void> looked = DiskFile::viewFile(
        file,
        [&](const QByteArray &bytes) {
            const std::optional<Value> value = readWineValue(bytes, subKey, valueName);
            text = value ? textOfData(value->type, asQueried(*value)) : QString();
        },
        &read);
    if (!looked.ok())
        return QString();

    if (known != kept.end())
        kept.erase(known);
    if (kept.size() >= KeptAnswers)
        kept.erase(kept.begin());
    kept.push_back({file, subKey, valueName, read, text});
    return text;
}

} // namespace Registry
