#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>

class QSocketNotifier;
class QTimer;

// Finding, watching and ending other programs' processes: a launch that
// waits for the game (which Steam or another launcher may start, so it is
// not our child) and closes the trainer when the game is gone.
//
// Linux reads /proc; elsewhere isSupported() is false and nothing is found,
// watched or ended, so a caller offers these launch options only where
// they work.
namespace ProcessWatch {

bool isSupported();

// One process, pinned by its start time so that a number the system hands
// out again to a newer process is never taken for it.
struct ProcessRef {
    qint64 pid = 0;
    quint64 startTime = 0; // clock ticks after boot, /proc/<pid>/stat field 22
    qint64 session = 0;    // its session and process group when it was seen
    qint64 group = 0;
    bool isValid() const { return pid > 0; }
    friend bool operator==(const ProcessRef &, const ProcessRef &) = default;
};

// The process `pid` as it is now; invalid when there is no such running
// process (ended processes that wait to be reaped count as ended).
ProcessRef processRef(qint64 pid);
// Whether `process` still runs (the same process, not a newer one that got
// its number).
bool isRunning(const ProcessRef &process);

// A variable that a launch sets in the environment of a program it starts.
// Every process started from there inherits it, also one that left the
// session or lost its parent link to a double fork, and the Windows
// programs Wine starts for it (Wine hands the variables on), so it finds
// what a program started wherever it went.
struct Mark {
    QString name;
    QString value;
    bool isEmpty() const { return name.isEmpty(); }
};

// A program to look for among the user's processes.
struct Target {
    QString program;    // the program file, as the VarnFile names it
    QString winePrefix; // the prefix a Windows program runs in; empty: the
                        // folder before "/drive_c/" in `program`, else
                        // Wine's default (WINEPREFIX, else ~/.wine)
    // The process a launch started for the program itself, not through a
    // launcher, and the mark it set on it. When either is given, that
    // process, its descendants and the processes with the mark are the
    // program, whatever they run now, and no other process is.
    ProcessRef started;
    Mark mark;
};

// The current user's running processes of `target`, oldest first.
//
// A process the launch started (see Target) is the program with all it
// became; Wine's own processes of a prefix (the wineserver, the programs
// Wine runs from C:\windows\) and this program never are.
//
// Otherwise: a Linux program matches by the file the process runs
// (/proc/<pid>/exe, symlinks resolved), also when that file has since been
// deleted or replaced by an update. A script (a file starting with "#!")
// matches when it is what the interpreter its first line names runs: its
// path the interpreter's first argument, or its second after an option
// other than -c, which is how the system starts a script run directly.
//
// A Windows program (a file starting with "MZ", or named *.exe or *.com
// when it cannot be read) matches only in a Wine process (one that runs
// Wine's loader or preloader) of the program's prefix (the WINEPREFIX of
// the process's environment, or Wine's default, ~/.wine, without one).
// Wine puts the program's own path in the first argument, in Windows form
// ("C:\Games\game.exe", "Z:\home\...", "\\?\unix\...") or in Unix form. It
// matches when that file name equals the program's, ignoring case as
// Windows does; when the path can be followed back to a Unix file (a Unix
// path, or a drive the prefix's dosdevices folder maps), the full path must
// match too, again ignoring case. When the first argument names no .exe at
// all, the process's name (/proc/<pid>/comm, the program's file name cut
// to 15 bytes by the kernel) is compared instead.
//
// Limits: for a drive the prefix does not map, a Windows program matches
// by file name alone, so another "game.exe" that Wine runs in the same
// prefix matches too; a program that rewrites its own command line is only
// found through its name; processes of other users and in other PID
// namespaces (some sandboxes) are not seen.
QList<ProcessRef> findProcesses(const Target &target);

// Waits for a process of `target` to appear, for at most `limit`, without
// holding up the event loop: it looks every `pollInterval` (a quarter
// second by default; the system offers no unprivileged notice of new
// processes, and a scan of the user's processes costs well under a
// millisecond, while a game takes seconds to start). The caller's event
// loop keeps running, so a command-line launcher can update its
// notification or honour a termination request meanwhile.
class Waiter : public QObject {
    Q_OBJECT
public:
    explicit Waiter(Target target, std::chrono::milliseconds limit, QObject *parent = nullptr);

    static constexpr std::chrono::milliseconds defaultPollInterval{250};
    void setPollInterval(std::chrono::milliseconds interval);

    // Looks at once, then at every interval. The answer is always given
    // from the event loop, never from inside start().
    void start();
    void stop();

signals:
    // The oldest matching process at the first look that found one.
    void appeared(const ProcessWatch::ProcessRef &process);
    // The limit passed without one; never before the limit.
    void timedOut();

private:
    void look();

    Target m_target;
    std::chrono::milliseconds m_limit;
    QTimer *m_timer;
    QElapsedTimer m_clock;
    bool m_running = false;
};

// Watches one process until it ends. It need not be our child: Steam or a
// launcher may have started it. Where the kernel offers process file
// descriptors (pidfd_open, Linux 5.3) the end is signalled by the kernel as
// it happens; elsewhere /proc is looked at every `pollInterval`.
class ExitWatcher : public QObject {
    Q_OBJECT
public:
    enum class Method { Automatic, Polling };

    explicit ExitWatcher(ProcessRef process, QObject *parent = nullptr,
                         Method method = Method::Automatic);
    ~ExitWatcher() override;

    void setPollInterval(std::chrono::milliseconds interval);
    // Starts watching. A process that has already ended is reported from
    // the event loop, never from inside start().
    void start();
    // How start() watches: Polling where no process descriptor was had.
    Method method() const { return m_usedMethod; }

signals:
    void ended();

private:
    void check();
    void finish();

    ProcessRef m_process;
    Method m_wanted;
    Method m_usedMethod = Method::Polling;
    std::chrono::milliseconds m_pollInterval{250};
    int m_pidfd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
    bool m_done = false;
};

// What endTree() did.
struct EndResult {
    QList<qint64> asked;     // sent the polite request (SIGTERM)
    QList<qint64> forced;    // still there after the grace period: SIGKILL
    QList<qint64> remaining; // could not be ended (not permitted, or stuck
                             // in the kernel past the last wait)
    bool ok() const { return remaining.isEmpty(); }
};

inline constexpr std::chrono::milliseconds defaultGrace{5000};

// Ends `root` and everything that belongs to it: politely first (SIGTERM,
// then SIGCONT so that a stopped process can act on it), and after `grace`
// forcibly (SIGSTOP then SIGKILL, so that nothing forks in between) what is
// still there. Blocks for at most about `grace` plus two seconds; it is
// meant for the end of a launch, where nothing else waits.
//
// What belongs to the root: its descendants by parent links, remembered as
// they are found, so that children a dying parent leaves behind are still
// ended; and every process in a session or process group of the root's own,
// which is how Wine's programs stay findable (Wine starts a Windows child
// through a double fork, so its parent link points to init, but it stays in
// the starter's session). A session or group is the root's own when the
// root leads it, or when its leader is gone and it is not this program's
// (what a detached start leaves). Pass the ProcessRef taken when the root
// was started: its session is then known even after the root has ended.
//
// With a mark (the one set on the root's start), every process that
// carries it belongs too: a descendant that detached with setsid or a
// double fork has neither a parent link nor the session to show for it.
//
// Never ended, whatever their links: this program and its ancestors,
// process 1, other users' processes, and the prefix's own Wine processes,
// the wineserver and the programs Wine runs from C:\windows\ (explorer.exe,
// services.exe, winedevice.exe...). They belong to the prefix, which the
// game may share; Wine ends them itself once the prefix has no program
// left. A wineserver the root started itself has detached into a session
// of its own and has no parent link to the root; the exclusion makes sure
// of it regardless. Nor is anything entered from them: their children are
// not the root's.
EndResult endTree(const ProcessRef &root, std::chrono::milliseconds grace = defaultGrace,
                  const Mark &mark = {});

} // namespace ProcessWatch

Q_DECLARE_METATYPE(ProcessWatch::ProcessRef)
