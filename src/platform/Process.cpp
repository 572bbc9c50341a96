#include "platform/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <string>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#endif

namespace Process {

#ifdef Q_OS_WIN
QString absoluteOf(const QString &path)
{
    // Drive-relative forms ("C:game.exe") need the drive's own folder.
    return QFileInfo(path).absoluteFilePath();
}

QString folderOf(const QString &absolute)
{
    return QFileInfo(absolute).absolutePath();
}
#else
// Joined, not cleaned: "link/../game" is where the system finds it, past
// the link, and that is the file that was checked and must be started.
QString absoluteOf(const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::currentPath() + u'/' + path;
}

QString folderOf(const QString &absolute)
{
    const qsizetype slash = absolute.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : absolute.left(slash);
}
#endif

namespace {

#ifndef Q_OS_WIN

// The search path the system's own lookup falls back on when PATH is unset.
QString defaultSearchPath()
{
    const size_t size = ::confstr(_CS_PATH, nullptr, 0);
    if (size == 0)
        return QStringLiteral("/bin:/usr/bin");
    QByteArray buffer(qsizetype(size), '\0');
    ::confstr(_CS_PATH, buffer.data(), size);
    return QFile::decodeName(buffer.constData());
}
#endif

// QProcess names the failing system call ("execv: Permission denied",
// "chdir: ...", "pipe: ..."); the user only needs the reason.
QString reasonOf(const QProcess &process)
{
    static const QRegularExpression callName(
        QStringLiteral("^(?:[a-z_]+|Resource error \\([a-z ]+\\)): "));
    QString text = process.errorString();
    const QRegularExpressionMatch match = callName.match(text);
    if (match.hasMatch() && match.capturedLength() < text.size())
        text.remove(0, match.capturedLength());
    return text;
}

} // namespace

bool isWindowsExecutable(const QString &program)
{
#ifdef Q_OS_WIN
    Q_UNUSED(program);
    return false;
#else
    return hasWindowsHeader(program).value_or(false);
#endif
}

std::optional<bool> hasWindowsHeader(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return in.read(2) == QByteArrayLiteral("MZ");
}

bool hasWindowsProgramName(const QString &path)
{
    return path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".com"), Qt::CaseInsensitive);
}

// A program installed inside a Wine prefix must run in that prefix, or it
// will not find its registry and the game and trainer would not meet.
QString winePrefixOf(const QString &path)
{
    const qsizetype at = path.indexOf(QLatin1String("/drive_c/"));
    return at > 0 ? path.left(at) : QString();
}

QString findExecutable(const QString &name)
{
    const QByteArray fromEnvironment = qgetenv("PATH");
#ifdef Q_OS_WIN
    const QString searchPath = QString::fromLocal8Bit(fromEnvironment);
#else
    const QString searchPath =
        fromEnvironment.isNull() ? defaultSearchPath() : QFile::decodeName(fromEnvironment);
#endif
    for (const QString &native : searchPath.split(QDir::listSeparator())) {
        QString entry = QDir::fromNativeSeparators(native);
        if (entry.isEmpty() || !QDir::isAbsolutePath(entry))
            continue;
        while (entry.size() > 1 && entry.endsWith(u'/'))
            entry.chop(1);
        const QString candidate = entry.endsWith(u'/') ? QString(entry + name) : QString(entry + u'/' + name);
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return QString();
}

Prepared prepareProgram(const QString &program, const QString &switchText)
{
    Prepared prepared;
    prepared.program = absoluteOf(program);
    prepared.folder = folderOf(prepared.program);
    prepared.switchText = switchText;
#ifndef Q_OS_WIN
    if (isWindowsExecutable(prepared.program)) {
        prepared.helper = findExecutable(QStringLiteral("wine"));
        if (prepared.helper.isEmpty())
            prepared.error = Failure{-1, QCoreApplication::translate(
                "Process", "Wine is not installed (no \"wine\" on the PATH); "
                           "it is needed to start Windows programs.")};
        prepared.winePrefix = winePrefixOf(prepared.program);
    }
#endif
    return prepared;
}

QStringList Prepared::commandLine() const
{
    QStringList line;
    if (!helper.isEmpty())
        line << helper << helperArguments;
    if (helper.isEmpty() || passProgram)
        line << program;
    // The switch is one argument whatever it holds: the program must see
    // it as the single quoted argument a Windows command line would give.
    if (!switchText.isEmpty())
        line << switchText;
    return line;
}

QList<QPair<QString, QString>> Prepared::setVariables() const
{
    QList<QPair<QString, QString>> variables;
    if (!winePrefix.isEmpty())
        variables.append({QStringLiteral("WINEPREFIX"), winePrefix});
    variables += environment;
    return variables;
}

namespace {

// One word for a POSIX shell: as it is when nothing in it is special to
// the shell, else in single quotes.
QString shellWord(const QString &word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QString(QLatin1Char('\'') + quoted + QLatin1Char('\''));
}

} // namespace

QString Prepared::shellLine() const
{
    QStringList words;
    for (const auto &[name, value] : setVariables())
        words << QString(name + QLatin1Char('=') + shellWord(value));
    for (const QString &word : commandLine())
        words << shellWord(word);
    return QString(QLatin1String("(cd ") + shellWord(folder) + QLatin1String(" && ")
                   + words.join(QLatin1Char(' ')) + QLatin1Char(')'));
}

Result<void> checkStart(const Prepared &prepared)
{
    if (prepared.error)
        return *prepared.error;
#ifndef Q_OS_WIN
    const QByteArray program = QFile::encodeName(prepared.helper.isEmpty() ? prepared.program
                                                                           : prepared.helper);
    struct stat st {};
    if (::stat(program.constData(), &st) != 0)
        return failureOf(errno);
    if (S_ISDIR(st.st_mode))
        return failureOf(EACCES); // as exec words a folder
    if (::access(program.constData(), X_OK) != 0)
        return failureOf(errno);
    const QByteArray folder = QFile::encodeName(prepared.folder);
    if (::stat(folder.constData(), &st) != 0)
        return failureOf(errno);
    if (!S_ISDIR(st.st_mode))
        return failureOf(ENOTDIR);
#endif
    return {};
}

Result<void> startProgram(const Prepared &prepared, qint64 *pid)
{
    // The system gives no error number for these: the code says so (-1).
    if (prepared.error)
        return *prepared.error;

    QProcess process;
    process.setWorkingDirectory(prepared.folder);

#ifdef Q_OS_WIN
    // Windows hands the program one command line and lets it split it: the
    // quoted path, then the quoted switch as it is stored, quotes inside it
    // left alone.
    QString commandLine =
        QLatin1Char('"') + QDir::toNativeSeparators(prepared.program) + QLatin1Char('"');
    if (!prepared.switchText.isEmpty())
        commandLine += QLatin1String(" \"") + prepared.switchText + QLatin1Char('"');
    std::wstring nativeLine = commandLine.toStdWString();
    process.setProgram(prepared.program);
    process.setCreateProcessArgumentsModifier(
        [&nativeLine](QProcess::CreateProcessArguments *args) {
            args->arguments = nativeLine.data();
            args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            args->startupInfo->wShowWindow = SW_SHOWNORMAL;
        });
#else
    const QList<QPair<QString, QString>> variables = prepared.setVariables();
    if (!variables.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : variables)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
    }
    QStringList arguments = prepared.commandLine();
    process.setProgram(arguments.takeFirst());
    process.setArguments(arguments);
#endif

    if (!process.startDetached(pid))
        return Failure{-1, reasonOf(process)};
    return {};
}

#ifdef Q_OS_WIN
int startFedHelper(const QString &, const QStringList &)
{
    return -1;
}
#else
int startFedHelper(const QString &program, const QStringList &arguments)
{
    // Everything the children need is made before the fork: between fork
    // and exec only calls that are safe in a copy of a threaded process.
    std::vector<QByteArray> words;
    words.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = nowhere < 0 ? -1 : ::fork();
    if (child == 0) {
        // The grandchild is the helper: its parent leaves at once, so that
        // the system reaps it, and nobody has to wait for it.
        if (::fork() == 0) {
            if (::dup2(ends[1], STDIN_FILENO) < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0
                || ::dup2(nowhere, STDERR_FILENO) < 0 || ::chdir("/") != 0)
                ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::_exit(0);
    }
    if (nowhere >= 0)
        ::close(nowhere);
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return -1;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return ends[0];
}
#endif

bool changeToProgramFolder(const Prepared &prepared)
{
    return QDir::setCurrent(prepared.folder);
}

} // namespace Process
