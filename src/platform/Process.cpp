#include "platform/Process.h"
#include "platform/Process_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// What starting a program means on every platform; the system's own part
// is in Process_posix.cpp and Process_win.cpp.
namespace Process {

namespace {
// The context the texts of starting programs are translated in.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(Process)
};
} // namespace

QString wineMissing()
{
    return Texts::tr("Wine is not installed (no \"wine\" on the PATH); it is needed to start "
                     "Windows programs.");
}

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
    for (const QString &native : searchPath().split(QDir::listSeparator())) {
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

bool changeToProgramFolder(const Prepared &prepared)
{
    return QDir::setCurrent(prepared.folder);
}

} // namespace Process
