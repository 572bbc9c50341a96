#include "platform/ProcessWatch.h"

#include "platform/ProcFs.h"

#include <QSocketNotifier>
#include <QTimer>
#include <utility>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

// Finding processes is in ProgramMatch.cpp, ending them in ProcessTree.cpp,
// reading /proc in ProcFs.cpp; here are the watchers built on them.
namespace ProcessWatch {

Waiter::Waiter(Target target, std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent), m_target(std::move(target)), m_limit(limit), m_timer(new QTimer(this))
{
    qRegisterMetaType<ProcessRef>();
    m_timer->setInterval(defaultPollInterval);
    connect(m_timer, &QTimer::timeout, this, &Waiter::look);
}

void Waiter::setPollInterval(std::chrono::milliseconds interval)
{
    m_timer->setInterval(interval);
}

void Waiter::start()
{
    m_running = true;
    m_clock.start();
    m_timer->start();
    QMetaObject::invokeMethod(this, &Waiter::look, Qt::QueuedConnection);
}

void Waiter::stop()
{
    m_running = false;
    m_timer->stop();
}

void Waiter::look()
{
    if (!m_running)
        return;
    const QList<ProcessRef> found = findProcesses(m_target);
    if (!found.isEmpty()) {
        stop();
        emit appeared(found.first());
    } else if (m_clock.elapsed() >= m_limit.count()) {
        stop();
        emit timedOut();
    }
}

ExitWatcher::ExitWatcher(ProcessRef process, QObject *parent, Method method)
    : QObject(parent), m_process(process), m_wanted(method)
{
}

ExitWatcher::~ExitWatcher()
{
#ifdef Q_OS_LINUX
    if (m_pidfd >= 0)
        ::close(m_pidfd);
#endif
}

void ExitWatcher::setPollInterval(std::chrono::milliseconds interval)
{
    m_pollInterval = interval;
    if (m_timer)
        m_timer->setInterval(interval);
}

void ExitWatcher::start()
{
    if (m_done || m_notifier || m_timer)
        return;
    if (m_wanted == Method::Automatic && m_process.isValid())
        m_pidfd = ProcFs::openPidfd(m_process.pid);
    if (m_pidfd >= 0) {
        // The descriptor turns readable when the process exits, for any
        // process, child of ours or not.
        m_usedMethod = Method::Automatic;
        m_notifier = new QSocketNotifier(static_cast<qintptr>(m_pidfd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ExitWatcher::finish);
    } else {
        m_usedMethod = Method::Polling;
        m_timer = new QTimer(this);
        m_timer->setInterval(m_pollInterval);
        connect(m_timer, &QTimer::timeout, this, &ExitWatcher::check);
        m_timer->start();
    }
    // The number may already belong to a newer process, or the process may
    // have ended before it was watched.
    QMetaObject::invokeMethod(this, &ExitWatcher::check, Qt::QueuedConnection);
}

void ExitWatcher::check()
{
    if (!isRunning(m_process))
        finish();
}

void ExitWatcher::finish()
{
    if (m_done)
        return;
    m_done = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_timer)
        m_timer->stop();
    emit ended();
}

} // namespace ProcessWatch
