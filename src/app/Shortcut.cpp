#include "app/Shortcut.h"

#include "Product.h"
#include "platform/DiskFile.h"
#include "platform/SpecialFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>

namespace Shortcut {

namespace {

const QString kPrefix = QLatin1String(Product::packageName) + QLatin1Char('-');
// Marks an entry as ours and names the VarnFile it launches, so that
// saving it again rewrites it while another entry of the same name is
// never replaced unasked.
const QByteArray kOwnerKey = QByteArrayLiteral("X-Quillmarsh-Varnholt-File");

// The escapes every value of a desktop entry goes through, after any
// quoting of its own.
QString escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescapeValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value.at(i);
            continue;
        }
        switch (value.at(++i).unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        default: out += value.at(i);
        }
    }
    return out;
}

// A menu shows the name on one line.
QString displayLine(const QString &name)
{
    QString line = name;
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line.simplified();
}

QString absolutePathOf(const QString &file)
{
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

// The VarnFile an existing entry of ours launches; empty for any other file.
QString ownerOf(const QByteArray &entry)
{
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith(QByteArray(kOwnerKey + '=')))
            return unescapeValue(QString::fromUtf8(line.mid(kOwnerKey.size() + 1)));
    }
    return {};
}

// An entry is a few hundred bytes; a file past this at its name is not one
// of ours.
constexpr qint64 kMaxEntrySize = 1024 * 1024;
// What the XDG base directories ask of a folder made for the user's data.
constexpr int kFolderMode = 0700;
// KDE Plasma and Xfce start a desktop entry only when it is executable.
constexpr int kEntryMode = 0755;

bool markTrusted(const QString &entry)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        return false;
    QProcess process;
    process.start(gio, {QStringLiteral("set"), QStringLiteral("-t"), QStringLiteral("string"), entry,
                        QStringLiteral("metadata::trusted"), QStringLiteral("true")});
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

Written failed(const QString &path, Failure failure)
{
    Written written;
    written.outcome = Outcome::Failed;
    written.path = path;
    written.failure = std::move(failure);
    return written;
}

// Whether the entry at `path` may be written: none there, ours for this
// VarnFile, or replaceOther allows it.
Result<bool> mayWrite(const QString &path, const Request &request)
{
    const Result<QByteArray> entry = DiskFile::readFile(path, nullptr, kMaxEntrySize);
    // A link that leads nowhere, or a file far too large to be an entry, is
    // someone else's, not a failure.
    if (!entry.ok() && entry.code() != ENOENT && entry.code() != EFBIG)
        return entry.failure();
    const bool ours = entry.ok() && ownerOf(entry.value()) == absolutePathOf(request.varnFile);
    return ours || request.replaceOther;
}

Written writeEntry(const QString &folder, const Request &request, const QByteArray &text)
{
    const QString path = QDir(folder).filePath(entryFileName(request.varnFile));
    const QFileInfo there(path);
    const bool exists = there.exists() || there.isSymLink();
    if (exists) {
        const Result<bool> may = mayWrite(path, request);
        if (!may.ok())
            return failed(path, may.failure());
        if (!may.value()) {
            Written written;
            written.outcome = Outcome::NameTaken;
            written.path = path;
            return written;
        }
    }
    // What is replaced is the entry's name, as a rename over it would
    // replace it: a link there is taken away rather than written through
    // to the file it leads to, and a read-only entry rather than refused.
    const QFileDevice::Permissions writable =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (exists && (there.isSymLink() || !(there.permissions() & writable) || !there.isWritable())
        && ::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return failed(path, failureOf(errno));
    // Replaced at once, so a full disk or a crash leaves the old entry or
    // none, never half of one.
    const Result<void> replaced = DiskFile::replaceFile(path, text, nullptr, nullptr, kEntryMode);
    if (!replaced.ok())
        return failed(path, replaced.failure());
    Written written;
    written.outcome = exists ? Outcome::Updated : Outcome::Created;
    written.path = path;
    return written;
}

} // namespace

QString entryFileName(const QString &varnFile)
{
    QString name = QFileInfo(varnFile).fileName();
    if (name.endsWith(QLatin1String(".vhf"), Qt::CaseInsensitive))
        name.chop(4);
    // Composed first, so that an accent typed as a separate mark stays
    // with its letter instead of splitting the word.
    QString safe;
    int kept = 0;
    bool gap = false;
    for (const char32_t c : name.normalized(QString::NormalizationForm_C).toLower().toUcs4()) {
        if (!QChar::isLetterOrNumber(c)) {
            gap = true;
            continue;
        }
        QString next = gap && !safe.isEmpty() ? QStringLiteral("-") : QString();
        next += QString::fromUcs4(&c, 1);
        // 64 UTF-16 units are at most 192 bytes of UTF-8: well inside the
        // 255 a file name may have, in any script.
        if (kept + next.size() > 64)
            break;
        safe += next;
        kept += static_cast<int>(next.size());
        gap = false;
    }
    if (safe.isEmpty())
        safe = QStringLiteral("varnfile");
    return kPrefix + safe + QLatin1String(".desktop");
}

QString quoteExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // A field code would be expanded inside quotes too.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QByteArray entryText(const Request &request)
{
    const QString path = absolutePathOf(request.varnFile);
    QString name = displayLine(request.displayName);
    if (name.isEmpty())
        name = displayLine(QFileInfo(path).completeBaseName());
    if (name.isEmpty())
        name = QFileInfo(path).fileName();
    QString exec = quoteExecArgument(request.launcher) + QLatin1Char(' ') + quoteExecArgument(path);
    // GLib looks for the program named first before it expands "%%", so a
    // program in a folder with '%' in its name would never be found and the
    // entry not load: the shell, found on the PATH, starts it instead (not
    // `env`, which takes a path holding '=' for a variable).
    if (request.launcher.contains(QLatin1Char('%')))
        exec = QLatin1String("sh -c ") + quoteExecArgument(QStringLiteral("exec \"$0\" \"$@\""))
               + QLatin1Char(' ') + exec;
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.4\n");
    text += QLatin1String("Name=") + escapeValue(name) + QLatin1Char('\n');
    text += QLatin1String("Exec=") + escapeValue(exec) + QLatin1Char('\n');
    // Hides the entry instead of failing when the program is uninstalled.
    text += QLatin1String("TryExec=") + escapeValue(request.launcher) + QLatin1Char('\n');
    text += QLatin1String("Icon=") + QLatin1String(Product::appId) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n"
                           "Categories=Game;\n");
    text += QString::fromLatin1(kOwnerKey) + QLatin1Char('=') + escapeValue(path) + QLatin1Char('\n');
    return text.toUtf8();
}

QString applicationsFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QLatin1String("/applications"));
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

Entries create(const Request &request)
{
    Entries entries;
#ifndef Q_OS_UNIX
    // Desktop entries are freedesktop.org's: nothing reads them elsewhere.
    entries.menu = failed(absolutePathOf(request.varnFile), failureOf(ENOSYS));
#else
    if (!QFileInfo(request.varnFile).isFile()) {
        entries.menu = failed(absolutePathOf(request.varnFile), failureOf(ENOENT));
        return entries;
    }
    if (!QDir::isAbsolutePath(request.launcher)) {
        entries.menu = failed(request.launcher, failureOf(EINVAL));
        return entries;
    }
    const QByteArray text = entryText(request);
    const QString menu = applicationsFolder();
    // Qt hands over a relative $XDG_DATA_HOME as it is, which would put the
    // entry wherever the program happens to run.
    if (!QDir::isAbsolutePath(menu)) {
        entries.menu = failed(menu, failureOf(EINVAL));
        return entries;
    }
    if (const Result<void> made = SpecialFolder::createFolderPath(menu, kFolderMode); !made.ok()) {
        entries.menu = failed(menu, made.failure());
        return entries;
    }
    entries.menu = writeEntry(menu, request, text);
    if (request.onDesktop && entries.menu.outcome != Outcome::Failed) {
        const QString desktop = desktopFolder();
        if (!QFileInfo(desktop).isDir()) {
            entries.desktop = failed(desktop, failureOf(ENOENT));
        } else {
            entries.desktop = writeEntry(desktop, request, text);
            if (entries.desktop.outcome == Outcome::Created || entries.desktop.outcome == Outcome::Updated)
                entries.desktop.trusted = markTrusted(entries.desktop.path);
        }
    }
#endif
    return entries;
}

} // namespace Shortcut
