#include "app/Shortcut.h"

#include "Product.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

[[maybe_unused]] QString unescapeValue(const QString &value)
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
[[maybe_unused]] QString ownerOf(const QByteArray &entry)
{
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith(QByteArray(kOwnerKey + '=')))
            return unescapeValue(QString::fromUtf8(line.mid(kOwnerKey.size() + 1)));
    }
    return {};
}

#ifdef Q_OS_UNIX

// Like `mkdir -p`, but with the reason when it fails.
int makePath(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path.at(at) != '/')
            continue;
        const QByteArray part = path.left(at);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// Written beside the target and renamed over it, so a full disk or a crash
// leaves the old entry or none, never half of one.
int writeExecutable(const QString &target, const QByteArray &data)
{
    const QFileInfo info(target);
    QByteArray temporary = QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName())
                           + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno;
    int error = 0;
    for (qsizetype done = 0; done < data.size() && !error;) {
        const ssize_t wrote = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (wrote < 0 && errno != EINTR)
            error = errno;
        else if (wrote > 0)
            done += wrote;
    }
    if (!error && ::fchmod(fd, 0755) != 0)
        error = errno;
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error)
        ::unlink(temporary.constData());
    return error;
}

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

// Reads an existing entry; errno when it cannot be read.
int readSmallFile(const QString &path, QByteArray &data)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char buffer[4096];
    int error = 0;
    while (data.size() < 1024 * 1024) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        data.append(buffer, static_cast<qsizetype>(got));
    }
    ::close(fd);
    return error;
}

Written writeEntry(const QString &folder, const Request &request, const QByteArray &text)
{
    Written written;
    written.path = QDir(folder).filePath(entryFileName(request.varnFile));
    struct stat info;
    const bool exists = ::lstat(QFile::encodeName(written.path).constData(), &info) == 0;
    if (exists) {
        QByteArray entry;
        const int error = readSmallFile(written.path, entry);
        // A link that leads nowhere is someone else's, not a failure.
        if (error && error != ENOENT) {
            written.outcome = Outcome::Failed;
            written.error = error;
            return written;
        }
        const bool ours = !error && ownerOf(entry) == absolutePathOf(request.varnFile);
        if (!ours && !request.replaceOther) {
            written.outcome = Outcome::NameTaken;
            return written;
        }
    }
    if (const int error = writeExecutable(written.path, text)) {
        written.outcome = Outcome::Failed;
        written.error = error;
        return written;
    }
    written.outcome = exists ? Outcome::Updated : Outcome::Created;
    return written;
}

#endif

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
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QLatin1String("/.local/share");
    return QDir::cleanPath(data + QLatin1String("/applications"));
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

Result create(const Request &request)
{
    Result result;
    const auto fail = [](const QString &path, int error) {
        Written written;
        written.outcome = Outcome::Failed;
        written.path = path;
        written.error = error;
        return written;
    };
#ifdef Q_OS_UNIX
    if (!QFileInfo(request.varnFile).isFile()) {
        result.menu = fail(absolutePathOf(request.varnFile), ENOENT);
        return result;
    }
    if (!QDir::isAbsolutePath(request.launcher)) {
        result.menu = fail(request.launcher, EINVAL);
        return result;
    }
    const QByteArray text = entryText(request);
    const QString menu = applicationsFolder();
    if (const int error = makePath(menu)) {
        result.menu = fail(menu, error);
        return result;
    }
    result.menu = writeEntry(menu, request, text);
    if (request.onDesktop && result.menu.outcome != Outcome::Failed) {
        const QString desktop = desktopFolder();
        if (!QFileInfo(desktop).isDir()) {
            result.desktop = fail(desktop, ENOENT);
        } else {
            result.desktop = writeEntry(desktop, request, text);
            if (result.desktop.outcome == Outcome::Created || result.desktop.outcome == Outcome::Updated)
                result.desktop.trusted = markTrusted(result.desktop.path);
        }
    }
#else
    result.menu = fail(absolutePathOf(request.varnFile), ENOSYS);
#endif
    return result;
}

} // namespace Shortcut
