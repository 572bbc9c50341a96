// Windows only: src/platform/CMakeLists.txt compiles this file instead of
// Process_posix.cpp there, so Linux builds never compile it.
#include "platform/Process.h"
#include "platform/Process_p.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <qt_windows.h>
#include <string>

namespace Process {

QString absoluteOf(const QString &path)
{
    // Drive-relative forms ("C:game.exe") need the drive's own folder.
    return QFileInfo(path).absoluteFilePath();
}

QString folderOf(const QString &absolute)
{
    return QFileInfo(absolute).absolutePath();
}

QString searchPath()
{
    return QString::fromLocal8Bit(qgetenv("PATH"));
}

// Windows runs its own programs.
bool isWindowsExecutable(const QString &program)
{
    Q_UNUSED(program);
    return false;
}

Prepared prepareProgram(const QString &program, const QString &switchText)
{
    Prepared prepared;
    prepared.program = absoluteOf(program);
    prepared.folder = folderOf(prepared.program);
    prepared.switchText = switchText;
    return prepared;
}

Result<void> checkStart(const Prepared &prepared)
{
    if (prepared.error)
        return *prepared.error;
    return {};
}

Result<void> startProgram(const Prepared &prepared, qint64 *pid)
{
    if (prepared.error)
        return *prepared.error;

    QProcess process;
    process.setWorkingDirectory(prepared.folder);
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

    // The system gives no error number for these: the code says so (-1).
    if (!process.startDetached(pid))
        return Failure{-1, reasonOf(process)};
    return {};
}

// No local sockets to feed a helper through.
int startFedHelper(const QString &, const QStringList &)
{
    return -1;
}

} // namespace Process
