#pragma once

#include "platform/Failure.h"

#include <QString>

// Desktop shortcuts for a saved VarnFile: a freedesktop.org desktop entry
// that runs the launch command with the VarnFile's absolute path, in the
// user's applications menu and, when asked, on the desktop.
//
// On the desktop, GNOME's desktop icons start an entry only once the user
// has allowed it ("Allow Launching"), which sets the file's
// metadata::trusted; KDE Plasma and Xfce want the file executable, which it
// is (0755). The copy on the desktop is marked trusted through `gio set`
// when gio and the desktop's metadata service are there; where they are
// not, the user allows it once, and the menu entry works regardless.
namespace Shortcut {

struct Request {
    QString varnFile;    // the saved VarnFile
    QString displayName; // the name the entry shows (Name=)
    QString launcher;    // absolute path of the installed launch command
    bool onDesktop = false;
    // Replace an entry of the same file name that was made for another
    // VarnFile or by someone else. Without it, such an entry is left alone
    // and reported as NameTaken, so the caller can ask the user.
    bool replaceOther = false;
};

enum class Outcome {
    NotAsked, // the desktop copy was not wanted
    Created,
    Updated,  // the entry there was rewritten: ours for this VarnFile, or
              // another one that replaceOther allowed to replace
    NameTaken,
    Failed,
};

struct Written {
    Outcome outcome = Outcome::NotAsked;
    QString path;    // the entry, or what failed
    Failure failure; // when Failed
    bool trusted = false; // desktop copy only: marked trusted through gio
};

// What became of the entry in each place.
struct Entries {
    Written menu;
    Written desktop;
    bool ok() const
    {
        return (menu.outcome == Outcome::Created || menu.outcome == Outcome::Updated)
               && desktop.outcome != Outcome::Failed && desktop.outcome != Outcome::NameTaken;
    }
};

// "quillmarsh-varnholt-<name>.desktop" for the VarnFile's own name without
// its extension: letters and digits of any script, lowercased, every other
// run of characters a single '-', at most 64 UTF-16 units;
// "varnfile" when no letter or digit is left.
QString entryFileName(const QString &varnFile);

// One argument of an Exec line, quoted as desktop entries require (double
// quotes; '"', '`', '$' and '\' escaped with '\'; '%' doubled) and before
// the general escapes of a value ("\\", "\n", ...), which entryText adds.
QString quoteExecArgument(const QString &argument);

// The entry's text, UTF-8. The Exec line starts the launcher through
// `sh -c 'exec "$0" "$@"'` when the launcher's path holds a '%'.
QByteArray entryText(const Request &request);

// $XDG_DATA_HOME/applications (by default ~/.local/share/applications), as
// QStandardPaths finds it.
QString applicationsFolder();
// The desktop folder that xdg-user-dirs names (~/Desktop by default).
QString desktopFolder();

// Writes the entry to the applications folder (made when missing) and, if
// asked, a copy to the desktop folder (which must exist). Refuses with
// ENOENT a VarnFile that does not exist, and with EINVAL a launcher that is
// not an absolute path and an applications folder that is not one (a
// relative $XDG_DATA_HOME, which the XDG rules make invalid).
Entries create(const Request &request);

} // namespace Shortcut
