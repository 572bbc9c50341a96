#pragma once

#include "platform/ProcFs.h"
#include "platform/ProcessWatch.h"

#include <QHash>
#include <QList>
#include <QSet>

// A process and everything that belongs to it, and ending them all (Linux
// only), by the rules ProcessWatch::endTree gives. Internal to
// ProcessWatch.
namespace ProcessTree {

enum class Sent { Yes, Gone, Refused };

// Signals a process only if it is still the process that was seen (the
// same start time).
Sent sendSignal(qint64 pid, quint64 startTime, int signal);

// Everything that belongs to one root, found anew at each look and never
// forgotten, so that orphans a dying member leaves stay members.
class Tree {
public:
    explicit Tree(const ProcessWatch::ProcessRef &root, ProcessWatch::Mark mark = {});

    // Looks again; returns the members that run now.
    QList<ProcFs::Stat> running();

private:
    void protectSelf(const QHash<qint64, ProcFs::Stat> &processes);
    void grow(const QHash<qint64, ProcFs::Stat> &processes);
    bool marked(const ProcFs::Stat &p);

    ProcessWatch::Mark m_mark;
    QHash<qint64, quint64> m_members;
    QHash<qint64, quint64> m_unmarked; // start time + 1, so 0 is none
    QSet<qint64> m_protected;
    QSet<qint64> m_excluded;
    qint64 m_session = 0;
    qint64 m_group = 0;
};

} // namespace ProcessTree
