#pragma once

// How long a program takes from its start until its window is mapped on the
// X display: the start-up a user waits through. Plain C++ and xcb, so that
// the timer itself costs the same for every program it times.

#include <string>
#include <vector>

struct xcb_connection_t;

namespace MapTime {

class Observer {
public:
    // Connects to $DISPLAY and watches its top-level windows. A window
    // manager would reparent them: run it on a bare X server (xvfb-run).
    Observer();
    ~Observer();
    Observer(const Observer &) = delete;
    Observer &operator=(const Observer &) = delete;

    // Empty when the display can be watched, else why not.
    const std::string &error() const { return m_error; }

    // Starts `argv` with `environment` (NAME=value) and waits until it maps
    // a top-level window titled `title` (any title when empty); then kills
    // it. The milliseconds from the start to the map, or -1 (with `error`)
    // when it failed to start, ended, or took more than `timeoutMs`.
    // `cpuMs`, when given, receives the processor time the program used
    // until it was killed (user and system), which a busy machine moves
    // less than the time on the clock.
    double run(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
               const std::string &title, int timeoutMs, std::string *error,
               double *cpuMs = nullptr);

private:
    std::string titleOf(unsigned window);

    xcb_connection_t *m_connection = nullptr;
    unsigned m_root = 0;
    std::string m_error;
};

} // namespace MapTime
