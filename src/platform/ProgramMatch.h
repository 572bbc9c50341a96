#pragma once

#include "platform/ProcFs.h"
#include "platform/ProcessWatch.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Which processes are one program (Linux only), by the rules
// ProcessWatch::findProcesses gives. Internal to ProcessWatch.
namespace ProgramMatch {

// Tells the processes that run a program found by its file: a Linux
// program by the file a process runs, a script by what its interpreter
// runs, a Windows program by what Wine runs in the program's prefix.
class Matcher {
public:
    explicit Matcher(const ProcessWatch::Target &target);
    bool matches(qint64 pid) const;

private:
    enum class Kind { None, Native, Script, Windows };

    void takeWindowsProgram(const ProcessWatch::Target &target);
    bool matchesExecutable(qint64 pid) const;
    bool matchesScript(qint64 pid) const;
    bool matchesWindows(qint64 pid) const;
    QString unixPathOf(QString path) const;

    Kind m_kind = Kind::None;
    QStringList m_paths;
    QString m_name;
    QString m_prefix;
    QString m_prefixKey;
    QString m_interpreter;
    QByteArray m_comm;
};

// The processes a launch started for one program: the one it started and
// its descendants by parent links, and every process with its mark; never
// this program nor Wine's own processes of a prefix, which the program may
// have started but which belong to the prefix.
QList<ProcFs::Stat> startedFamily(const QHash<qint64, ProcFs::Stat> &processes,
                                  const ProcessWatch::Target &target);

} // namespace ProgramMatch
