#include "platform/ProcessTree.h"

#include "platform/WineProcess.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <utility>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX

using ProcFs::Stat;
using ProcessWatch::EndResult;
using ProcessWatch::Mark;
using ProcessWatch::ProcessRef;

namespace ProcessTree {

namespace {

// A session or process group is the root's own when the root leads it, or
// when its leader is gone: a number in use as a session or group is never
// handed to a new process, so a live leader that is not the root means the
// root only joined it.
bool ownedBy(const QHash<qint64, Stat> &processes, const ProcessRef &root, qint64 id, qint64 Stat::*field)
{
    const auto leader = processes.constFind(id);
    if (leader == processes.cend() || (*leader).*field != id)
        return true;
    return leader->pid == root.pid && leader->startTime == root.startTime;
}

} // namespace

// Through a process descriptor, which cannot be redirected to a newer
// process once the start time has been checked; without one, with the
// check just before.
Sent sendSignal(qint64 pid, quint64 startTime, int signal)
{
    Stat now;
    const int fd = ProcFs::openPidfd(pid);
    if (fd < 0 && errno == ESRCH)
        return Sent::Gone;
    if (!ProcFs::readStat(pid, now) || now.startTime != startTime || now.ended()) {
        if (fd >= 0)
            ::close(fd);
        return Sent::Gone;
    }
    int rc = -1;
#ifdef SYS_pidfd_send_signal
    if (fd >= 0) {
        rc = static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
        if (rc != 0 && errno == ENOSYS)
            rc = ::kill(static_cast<pid_t>(pid), signal);
    } else
#endif
    {
        rc = ::kill(static_cast<pid_t>(pid), signal);
    }
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (rc == 0)
        return Sent::Yes;
    return error == ESRCH ? Sent::Gone : Sent::Refused;
}

Tree::Tree(const ProcessRef &root, Mark mark) : m_mark(std::move(mark))
{
    const QHash<qint64, Stat> processes = ProcFs::userProcesses();
    protectSelf(processes);
    const pid_t ownSession = ::getsid(0);
    const pid_t ownGroup = ::getpgrp();
    if (root.session > 0 && root.session != ownSession
        && ownedBy(processes, root, root.session, &Stat::session))
        m_session = root.session;
    if (root.group > 0 && root.group != ownGroup && ownedBy(processes, root, root.group, &Stat::group))
        m_group = root.group;
    const auto at = processes.constFind(root.pid);
    if (at != processes.cend() && at->startTime == root.startTime && !m_protected.contains(root.pid)
        && !WineProcess::isPrefixProcess(root.pid))
        m_members.insert(root.pid, root.startTime);
    grow(processes);
}

// This program and its ancestors are never ended, nor is process 1.
void Tree::protectSelf(const QHash<qint64, Stat> &processes)
{
    for (qint64 pid = ::getpid(); pid > 0 && !m_protected.contains(pid);) {
        m_protected.insert(pid);
        const auto at = processes.constFind(pid);
        pid = at == processes.cend() ? 0 : at->ppid;
    }
    m_protected.insert(1);
}

QList<Stat> Tree::running()
{
    const QHash<qint64, Stat> processes = ProcFs::userProcesses();
    grow(processes);
    QList<Stat> alive;
    for (auto it = m_members.cbegin(); it != m_members.cend(); ++it) {
        const auto at = processes.constFind(it.key());
        if (at != processes.cend() && at->startTime == it.value())
            alive.append(*at);
    }
    return alive;
}

void Tree::grow(const QHash<qint64, Stat> &processes)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (const Stat &p : processes) {
            if (m_members.contains(p.pid) || m_protected.contains(p.pid) || m_excluded.contains(p.pid))
                continue;
            const auto parent = m_members.constFind(p.ppid);
            const bool child = parent != m_members.cend() && processes.contains(p.ppid)
                               && processes.value(p.ppid).startTime == parent.value()
                               && p.startTime >= parent.value();
            const bool sibling = (m_session > 0 && p.session == m_session)
                                 || (m_group > 0 && p.group == m_group);
            if (!child && !sibling && !marked(p))
                continue;
            if (WineProcess::isPrefixProcess(p.pid)) {
                m_excluded.insert(p.pid);
                continue;
            }
            m_members.insert(p.pid, p.startTime);
            changed = true;
        }
    }
}

// A process's environment stays what it started with: one look each.
bool Tree::marked(const Stat &p)
{
    if (m_mark.isEmpty() || m_unmarked.value(p.pid) == p.startTime + 1)
        return false;
    if (ProcFs::carriesMark(p.pid, m_mark))
        return true;
    m_unmarked.insert(p.pid, p.startTime + 1);
    return false;
}

namespace {

using namespace std::chrono_literals;
constexpr auto kStep = 50ms;

void appendOnce(QList<qint64> &list, qint64 pid)
{
    if (!list.contains(pid))
        list.append(pid);
}

// Asks every member not asked yet to end (SIGTERM, then SIGCONT so that a
// stopped one can act on it).
void ask(const QList<Stat> &members, EndResult &result)
{
    for (const Stat &p : members) {
        if (result.asked.contains(p.pid))
            continue;
        switch (sendSignal(p.pid, p.startTime, SIGTERM)) {
        case Sent::Yes:
            result.asked.append(p.pid);
            sendSignal(p.pid, p.startTime, SIGCONT);
            break;
        case Sent::Refused:
            appendOnce(result.remaining, p.pid);
            break;
        case Sent::Gone:
            break;
        }
    }
}

// Stopped first, so that no member forks a new one between the look and
// the kill; a few rounds catch what forked before it stopped. Returns what
// still runs.
QList<Stat> force(Tree &tree, QList<Stat> alive, EndResult &result)
{
    for (int round = 0; round < 5 && !alive.isEmpty(); ++round) {
        for (const Stat &p : std::as_const(alive))
            sendSignal(p.pid, p.startTime, SIGSTOP);
        alive = tree.running();
        for (const Stat &p : std::as_const(alive)) {
            switch (sendSignal(p.pid, p.startTime, SIGKILL)) {
            case Sent::Yes:
                appendOnce(result.forced, p.pid);
                break;
            case Sent::Refused:
                appendOnce(result.remaining, p.pid);
                break;
            case Sent::Gone:
                break;
            }
        }
        alive = tree.running();
    }
    return alive;
}

} // namespace

} // namespace ProcessTree

namespace ProcessWatch {

EndResult endTree(const ProcessRef &root, std::chrono::milliseconds grace, const Mark &mark)
{
    using namespace std::chrono_literals;
    using ProcessTree::kStep;
    EndResult result;
    ProcessTree::Tree tree(root, mark);

    QElapsedTimer clock;
    clock.start();
    QList<Stat> alive = tree.running();
    ProcessTree::ask(alive, result);
    while (!alive.isEmpty() && clock.elapsed() < grace.count()) {
        QThread::msleep(static_cast<unsigned long>(kStep.count()));
        alive = tree.running();
        // Children started while the request is handled are asked too.
        ProcessTree::ask(alive, result);
    }

    alive = ProcessTree::force(tree, alive, result);
    // A killed process may take a moment to leave the kernel.
    QElapsedTimer last;
    last.start();
    while (!alive.isEmpty() && last.elapsed() < std::chrono::milliseconds(2s).count()) {
        QThread::msleep(static_cast<unsigned long>(kStep.count()));
        alive = tree.running();
    }
    for (const Stat &p : std::as_const(alive))
        ProcessTree::appendOnce(result.remaining, p.pid);
    // A refusal that ended anyway is no failure.
    result.remaining.removeIf([&alive](qint64 pid) {
        return std::none_of(alive.cbegin(), alive.cend(), [pid](const Stat &p) { return p.pid == pid; });
    });
    return result;
}

} // namespace ProcessWatch

#else // not Linux: nothing is ended.

namespace ProcessWatch {

EndResult endTree(const ProcessRef &, std::chrono::milliseconds, const Mark &)
{
    return {};
}

} // namespace ProcessWatch

#endif
