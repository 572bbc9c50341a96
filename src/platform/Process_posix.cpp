#include "platform/Process.h"
#include "platform/Process_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starting programs on Linux and other POSIX systems, where a Windows
// program is handed to Wine.
namespace Process {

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

// Without PATH, the system's own lookup falls back on its default path.
QString searchPath()
{
    const QByteArray fromEnvironment = qgetenv("PATH");
    if (!fromEnvironment.isNull())
        return QFile::decodeName(fromEnvironment);
    const size_t size = ::confstr(_CS_PATH, nullptr, 0);
    if (size == 0)
        return QStringLiteral("/bin:/usr/bin");
    QByteArray buffer(qsizetype(size), '\0');
    ::confstr(_CS_PATH, buffer.data(), size);
    return QFile::decodeName(buffer.constData());
}

bool isWindowsExecutable(const QString &program)
{
    return hasWindowsHeader(program).value_or(false);
}

Prepared prepareProgram(const QString &program, const QString &switchText)
{
    Prepared prepared;
    prepared.program = absoluteOf(program);
    prepared.folder = folderOf(prepared.program);
    prepared.switchText = switchText;
    if (isWindowsExecutable(prepared.program)) {
        prepared.helper = findExecutable(QStringLiteral("wine"));
        if (prepared.helper.isEmpty())
            prepared.error = Failure{-1, wineMissing()};
        prepared.winePrefix = winePrefixOf(prepared.program);
    }
    return prepared;
}

Result<void> checkStart(const Prepared &prepared)
{
    if (prepared.error)
        return *prepared.error;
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
    return {};
}

Result<void> startProgram(const Prepared &prepared, qint64 *pid)
{
    if (prepared.error)
        return *prepared.error;

    QProcess process;
    process.setWorkingDirectory(prepared.folder);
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

    // The system gives no error number for these: the code says so (-1).
    if (!process.startDetached(pid))
        return Failure{-1, reasonOf(process)};
    return {};
}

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

} // namespace Process
