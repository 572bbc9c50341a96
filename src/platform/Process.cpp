#include "platform/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <string>
#endif

namespace Process {

namespace {

QString programFolder(const QString &program)
{
    return QFileInfo(program).absolutePath();
}

#ifndef Q_OS_WIN
// Windows executables (and the DLL-style loaders trainers sometimes are)
// start with the DOS header's magic; Linux cannot run them directly.
bool isWindowsExecutable(const QString &program)
{
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) == QByteArrayLiteral("MZ");
}

// A program installed inside a Wine prefix must run in that prefix, or it
// will not find its registry and the game and trainer would not meet.
QString winePrefixOf(const QString &path)
{
    const qsizetype at = path.indexOf(QLatin1String("/drive_c/"));
    return at > 0 ? path.left(at) : QString();
}
#endif

// QProcess names the failing system call ("execv: Permission denied"); the
// user only needs the reason.
QString reasonOf(const QProcess &process)
{
    QString text = process.errorString();
    if (text.startsWith(QLatin1String("execv"))) {
        const qsizetype colon = text.indexOf(QLatin1String(": "));
        if (colon >= 0)
            text = text.mid(colon + 2);
    }
    return text;
}

} // namespace

StartResult startProgram(const QString &program, const QString &switchText)
{
    const QString path = QFileInfo(program).absoluteFilePath();
    QProcess process;
    process.setWorkingDirectory(programFolder(program));

#ifdef Q_OS_WIN
    // Windows hands the program one command line and lets it split it: the
    // quoted path, then the quoted switch as it is stored, quotes inside it
    // left alone.
    QString commandLine = QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
    if (!switchText.isEmpty())
        commandLine += QLatin1String(" \"") + switchText + QLatin1Char('"');
    std::wstring nativeLine = commandLine.toStdWString();
    process.setProgram(path);
    process.setCreateProcessArgumentsModifier(
        [&nativeLine](QProcess::CreateProcessArguments *args) {
            args->arguments = nativeLine.data();
            args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            args->startupInfo->wShowWindow = SW_SHOWNORMAL;
        });
#else
    QStringList arguments;
    if (isWindowsExecutable(path)) {
        const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (wine.isEmpty())
            return {false, QStringLiteral("Wine is not installed (no \"wine\" on the PATH); "
                                          "it is needed to start Windows programs.")};
        const QString prefix = winePrefixOf(path);
        if (!prefix.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("WINEPREFIX"), prefix);
            process.setProcessEnvironment(environment);
        }
        process.setProgram(wine);
        arguments << path;
    } else {
        process.setProgram(path);
    }
    // The switch is one argument whatever it holds: the program must see
    // it as the single quoted argument a Windows command line would give.
    if (!switchText.isEmpty())
        arguments << switchText;
    process.setArguments(arguments);
#endif

    if (!process.startDetached())
        return {false, reasonOf(process)};
    return {true, QString()};
}

bool changeToProgramFolder(const QString &program)
{
    return QDir::setCurrent(programFolder(program));
}

} // namespace Process
