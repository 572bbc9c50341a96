/*
 * Times how long a program takes to map its first top-level window, measured from outside the
 * program. An Observer connects to the display once and subscribes to child notifications on the
 * root window. Each run clears old events and spawns the program. It then polls the connection
 * until a matching map notification arrives, the child ends, the connection breaks or the timeout
 * passes. On a match the child is killed and its processor time is read from its resource usage.
 */
#include "MapTime.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace MapTime {

namespace {

using Clock = std::chrono::steady_clock;

// xcb hands back replies and events allocated with malloc, so unique_ptr must release them with
// free rather than delete.
struct Freer {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Freer>;

// The processor time the child used, in ms.
double endChild(pid_t pid)
{
    // Killed outright: how long a program takes to end is not its start-up.
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    // Retried only when a signal interrupts it. wait4 reaps the child and fills in its resource
    // usage in the same call.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // For example, 1 s and 250000 µs give 1000 + 250 = 1250 ms.
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

Observer::Observer()
{
    int screenNumber = 0;
    // A server that has just let go of the last program's connections now
    // and then turns a new one away for a moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (m_connection)
            xcb_disconnect(m_connection);
        // screenNumber receives the screen that DISPLAY names, which picks the root below.
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (!xcb_connection_has_error(m_connection))
            break;
        ::usleep(50 * 1000);
    }
    if (xcb_connection_has_error(m_connection)) {
        m_error = "cannot connect to the display (is DISPLAY set?)";
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // The rem check stops the walk at the last screen, so a number past the end cannot step beyond
    // the list.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // SubstructureNotify on the root reports a MapNotify for every window mapped as a direct child
    // of it.
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

Observer::~Observer()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::string Observer::titleOf(unsigned window)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    if (!reply)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                       size_t(xcb_get_property_value_length(reply.get())));
}

double Observer::run(const std::vector<std::string> &argv,
                     const std::vector<std::string> &environment, const std::string &title,
                     int timeoutMs, std::string *error, double *cpuMs)
{
    if (!m_error.empty()) {
        *error = m_error;
        return -1;
    }
    // What an earlier run left in the queue is not this run's.
    while (xcb_generic_event_t *stale = xcb_poll_for_event(m_connection))
        std::free(stale);

    // The pointers borrow from the callers' strings, which outlive posix_spawn. The null entry
    // ends each list.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> env;
    for (const std::string &e : environment)
        env.push_back(const_cast<char *>(e.c_str()));
    env.push_back(nullptr);

    // The clock starts before the spawn, so the cost of starting the process is counted.
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (const int failed = ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), env.data())) {
        *error = argv[0] + ": " + std::strerror(failed);
        return -1;
    }

    const int fd = xcb_get_file_descriptor(m_connection);
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            // Masking clears the bit that marks events sent by another client, so those count as
            // well.
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            const bool ours = mapped && !map->override_redirect
                              && (title.empty() || titleOf(map->window) == title);
            std::free(event);
            if (ours) {
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                const double cpu = endChild(pid);
                if (cpuMs)
                    *cpuMs = cpu;
                return ms;
            }
        }
        if (xcb_connection_has_error(m_connection)) {
            *error = "the connection to the display broke";
            endChild(pid);
            return -1;
        }
        int status = 0;
        // A child found here has already been reaped by waitpid, so endChild is not called.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            *error = argv[0] + " ended before it showed its window";
            return -1;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (waited.count() > timeoutMs) {
            *error = argv[0] + " showed no window in time";
            endChild(pid);
            return -1;
        }
        // Waits at most 20 ms for data on the socket, so the exit and timeout checks run at least
        // that often.
        pollfd watch{fd, POLLIN, 0};
        ::poll(&watch, 1, 20);
    }
}

} // namespace MapTime
