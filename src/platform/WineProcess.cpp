/*
 * Classifies Linux processes by what /proc shows of them. The loader test matches the executable's
 * file name against wine or wine64 with an optional -preloader ending. The prefix test checks the
 * executable's name, then the first argument. The prefix lookup reads the process's own
 * environment. Only defaultPrefix is built on other systems.
 */
#include "platform/WineProcess.h"

#include "platform/ProcFs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace WineProcess {

QString defaultPrefix(const QString &home)
{
    return QDir(home).filePath(QStringLiteral(".wine"));
}

#ifdef Q_OS_LINUX

bool runsWineLoader(qint64 pid)
{
    static const QRegularExpression loader(QStringLiteral("^wine(64)?(-preloader)?$"));
    return loader.match(ProcFs::fileNameOf(QFile::decodeName(ProcFs::executableOf(pid)))).hasMatch();
}

bool isPrefixProcess(qint64 pid)
{
    using ProcFs::fileNameOf;
    if (fileNameOf(QFile::decodeName(ProcFs::executableOf(pid))).startsWith(QLatin1String("wineserver")))
        return true;
    const QList<QByteArray> argv = ProcFs::commandLine(pid);
    if (argv.isEmpty())
        return false;
    const QString first = QString::fromUtf8(argv.first()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    return first.startsWith(QLatin1String("c:\\windows\\"), Qt::CaseInsensitive)
        || fileNameOf(first).startsWith(QLatin1String("wineserver"));
}

QString prefixOf(qint64 pid)
{
    const QByteArray prefix = ProcFs::environmentValue(pid, "WINEPREFIX");
    if (!prefix.isEmpty())
        return QFile::decodeName(prefix);
    const QByteArray home = ProcFs::environmentValue(pid, "HOME");
    // The HOME of the process itself counts; this program's own home stands in only when that
    // comes back empty.
    return defaultPrefix(home.isEmpty() ? QDir::homePath() : QFile::decodeName(home));
}

#endif

} // namespace WineProcess
