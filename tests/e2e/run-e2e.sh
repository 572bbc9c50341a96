#!/usr/bin/env bash
# Runs the built program as a user and a caller meet it: on a virtual
# display, with a home of its own, reading its windows by title and typing
# with xdotool. Each case is set up only by the files it leaves in that home.
#
#   run-e2e.sh path/to/VHolt
#
# VHOLT_LRELEASE (Qt's lrelease) and VHOLT_TRANSLATIONS_DIR (where the
# translations lie, relative to the program's folder) come from the build;
# without them Debian's lrelease and the usual layout are taken.
set -uo pipefail

vholt=${1:?usage: run-e2e.sh path/to/VHolt}
[ -x "$vholt" ] || { echo "not a program: $vholt" >&2; exit 1; }

if [ "${2:-}" != "--on-display" ]; then
    for tool in xvfb-run xauth xdotool xprop import compare; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/setup-deps installs it)"
            exit 77
        fi
    done
    # A random first display number keeps parallel runs from racing for :99;
    # -noreset keeps the server from resetting, and refusing connections for
    # a moment, each time one case's program has ended.
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
        "$0" "$vholt" --on-display
fi
xdotool getdisplaygeometry >/dev/null || { echo "the virtual display is not usable" >&2; exit 1; }

lrelease=${VHOLT_LRELEASE:-/usr/lib/qt6/bin/lrelease}
translations_dir=${VHOLT_TRANSLATIONS_DIR:-../share/quillmarsh-varnholt/translations}
product="Quillmarsh Varnholt"
main_title="untitled - $product"
# Every message box of the program carries the bare product name.
box_title="^$product\$"
prog_dir=$(cd "$(dirname "$vholt")" && pwd -P)
work=$(mktemp -d)
pid=
failures=0

finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "FAIL: $case_name: $*"
    [ -s "$home/output.txt" ] && sed 's/^/  | /' "$home/output.txt"
    failures=$((failures + 1))
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    pid=
    return 1
}

# A fresh home as a desktop session has it. Sets $home, $settings, $library.
new_home() {
    case_name=$1
    home=$work/$1
    mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/.run" "$home/Documents"
    chmod 700 "$home/.run"
    settings=$home/.config/Quillmarsh/Varnholt/VHolt.ini
    library="$home/Documents/My VarnFiles"
}

# write_settings PATH [LIBRARY]: the settings file as the program leaves it.
write_settings() {
    mkdir -p "$(dirname "$settings")"
    printf '[General]\r\nVersion=1.0.4\r\nPath=%s\r\n' "$1" >"$settings"
    if [ -n "${2:-}" ]; then
        mkdir -p "$2"
        printf '[Library]\r\nFolder=%s\r\n' "$2" >>"$settings"
    fi
}

# start [ARG...]: starts the program with these arguments; the variables
# named in $extra_env (NAME=value words) are added to its environment, and
# $file_limit, when set, is its file-size limit in KiB (ulimit -f).
extra_env=()
file_limit=
start() {
    (
        [ -z "$file_limit" ] || ulimit -f "$file_limit"
        exec env -i PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" LANG=C.UTF-8 \
            ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
            HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
            XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/.run" QT_QPA_PLATFORM=xcb \
            "${extra_env[@]}" "$vholt" "$@"
    ) >"$home/output.txt" 2>&1 &
    pid=$!
    extra_env=()
    file_limit=
}

# The ids of the visible windows whose title matches the pattern.
windows() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null
}

# wait_window PATTERN [NOT_ID]: waits for a visible window of that title
# (other than NOT_ID) and prints its id; fails if the program ends first.
wait_window() {
    local id
    for _ in $(seq 150); do
        for id in $(windows "$1"); do
            [ "$id" != "${2:-}" ] && { echo "$id"; return 0; }
        done
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

# Types keys into the window after giving it the keyboard: there is no
# window manager to do that.
type_into() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id" && xdotool key --clearmodifiers "$@"
}

# Waits for the program to end and sets $code to its exit code.
wait_exit() {
    for _ in $(seq 150); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            code=$?
            pid=
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# Whether the window carries the program's icon, in both its sizes, for
# the window system to show.
has_program_icon() {
    local icon
    icon=$(xprop -id "$1" _NET_WM_ICON 2>/dev/null)
    grep -q 'Icon (16 x 16)' <<<"$icon" && grep -q 'Icon (32 x 32)' <<<"$icon"
}

expect_code() {
    wait_exit || { fail "the program did not end"; return 1; }
    [ "$code" -eq "$1" ] || { fail "exit code $code, expected $1"; return 1; }
}

# File > Exit and Yes: the program ends normally.
exit_by_menu() {
    local box
    type_into "$1" alt+f || { fail "could not type"; return 1; }
    sleep 0.5
    xdotool key x
    box=$(wait_window "$box_title") || { fail "no exit question after File > Exit"; return 1; }
    type_into "$box" Return || { fail "could not type"; return 1; }
    expect_code 0
}

case_normal_start_and_exit() {
    new_home normal-start
    write_settings "$prog_dir" "$library"
    # A document path on the command line must change nothing.
    start "$home/Documents/other.vhf"
    local win box
    win=$(wait_window "^$main_title\$") || { fail "no window \"$main_title\""; return; }
    [ -z "$(windows "$box_title")" ] || { fail "a message came before the window"; return; }
    type_into "$win" alt+f || { fail "could not type"; return; }
    sleep 0.5
    xdotool key x
    box=$(wait_window "$box_title") || { fail "no exit question after File > Exit"; return; }
    [ -n "$(windows "^$main_title\$")" ] || { fail "the window went before the question was answered"; return; }
    type_into "$box" Return || { fail "could not type"; return; }
    expect_code 0 || return
    echo "PASS: $case_name"
}

case_moved_program_cancelled() {
    new_home moved-program
    write_settings "/opt/somewhere else" "$library"
    cp "$settings" "$home/settings-before"
    start
    local box
    box=$(wait_window "$box_title") || { fail "no settings question"; return; }
    [ -z "$(windows "$main_title")" ] || { fail "a window appeared before the question"; return; }
    has_program_icon "$box" || { fail "the settings question has no icon"; return; }
    type_into "$box" Escape || { fail "could not type"; return; }
    expect_code 4 || return
    cmp -s "$settings" "$home/settings-before" || { fail "the settings file changed"; return; }
    echo "PASS: $case_name"
}

case_library_refused() {
    new_home library-refused
    write_settings "$prog_dir"
    start
    local question stop
    question=$(wait_window "$box_title") || { fail "no library question"; return; }
    type_into "$question" n || { fail "could not type"; return; }
    stop=$(wait_window "$box_title" "$question") || { fail "no stop message after No"; return; }
    [ -z "$(windows "$main_title")" ] || { fail "a window appeared"; return; }
    type_into "$stop" Return || { fail "could not type"; return; }
    expect_code 1 || return
    [ ! -e "$library" ] || { fail "a library folder was made after No"; return; }
    echo "PASS: $case_name"
}

case_library_created() {
    new_home library-created
    write_settings "$prog_dir"
    start
    local question told win
    question=$(wait_window "$box_title") || { fail "no library question"; return; }
    [ -z "$(windows "$main_title")" ] || { fail "a window appeared before the question"; return; }
    has_program_icon "$question" || { fail "the library question has no icon"; return; }
    type_into "$question" y || { fail "could not type"; return; }
    told=$(wait_window "$box_title" "$question") || { fail "no message that the library was made"; return; }
    [ -d "$library" ] || { fail "no library folder after Yes"; return; }
    type_into "$told" Return || { fail "could not type"; return; }
    win=$(wait_window "^$main_title\$") || { fail "no window \"$main_title\" after the library was made"; return; }
    has_program_icon "$win" || { fail "the window has no icon"; return; }
    exit_by_menu "$win" || return
    grep -qF "Folder=$library" "$settings" || { fail "the library was not recorded"; return; }
    echo "PASS: $case_name"
}

# shot ID FILE: what the window shows, once it has had time to paint.
shot() {
    sleep 0.5
    import -window "$1" "$2" 2>/dev/null
}

case_command_line_ignored() {
    new_home command-line
    write_settings "$prog_dir" "$library"
    local win differ
    start
    win=$(wait_window "^$main_title\$") || { fail "no window without arguments"; return; }
    shot "$win" "$home/plain.png" || { fail "no picture of the window"; return; }
    exit_by_menu "$win" || return

    # Options Qt would take for its own: each would hide or change the window.
    printf 'QWidget { background: #ff00ff; }\n' >"$home/magenta.qss"
    start -platform offscreen -stylesheet "$home/magenta.qss" -reverse -style windows \
        -title Other -qwindowtitle Other -geometry 200x100+0+0 -qwindowgeometry 200x100+0+0
    win=$(wait_window "^$main_title\$") || { fail "no window with Qt's options on the command line"; return; }
    shot "$win" "$home/options.png" || { fail "no picture of the window"; return; }
    differ=$(compare -metric AE "$home/plain.png" "$home/options.png" /dev/null 2>&1)
    [ "$differ" = 0 ] || { fail "the options changed the window ($differ pixels differ)"; return; }
    exit_by_menu "$win" || return

    # Qt's environment variables still work.
    extra_env=(QT_SCALE_FACTOR=2)
    start
    win=$(wait_window "^$main_title\$") || { fail "no window with QT_SCALE_FACTOR=2"; return; }
    local width
    width=$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^WIDTH=//p')
    [ "$width" = 882 ] || { fail "QT_SCALE_FACTOR=2 gave a window $width pixels wide, not 882"; return; }
    exit_by_menu "$win" || return
    echo "PASS: $case_name"
}

# The program's own translation for the user's language, installed where
# an installed program looks for it, is used; a language without one
# leaves every text in English.
case_translation_for_language() {
    new_home translation
    local games="$home/prefix/games" pair lang expected win dialog
    mkdir -p "$games/$translations_dir" || { fail "no translations folder"; return; }
    games=$(cd "$games" && pwd -P)
    cp "$vholt" "$games/VHolt" || { fail "could not copy the program"; return; }
    cat >"$home/varnholt_de.ts" <<'EOF_TS'
<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>frmMain</name>
    <message>
        <source>Open VarnFile</source>
        <translation>VarnFile laden</translation>
    </message>
</context>
</TS>
EOF_TS
    "$lrelease" -silent "$home/varnholt_de.ts" -qm "$games/$translations_dir/varnholt_de.qm" \
        || { fail "lrelease could not make the translation"; return; }
    write_settings "$games" "$library"
    # The copy is the program this case starts.
    local vholt="$games/VHolt"
    for pair in "de_DE.UTF-8|VarnFile laden" "fr_FR.UTF-8|Open VarnFile"; do
        lang=${pair%%|*}
        expected=${pair#*|}
        extra_env=(LANG="$lang")
        start
        win=$(wait_window "^$main_title\$") || { fail "no window under $lang"; return; }
        type_into "$win" ctrl+o || { fail "could not type"; return; }
        dialog=$(wait_window "^$expected\$") || { fail "no dialog \"$expected\" under $lang"; return; }
        type_into "$dialog" Escape || { fail "could not type"; return; }
        exit_by_menu "$win" || return
    done
    echo "PASS: $case_name"
}

# wait_gone ID: waits until the window is no longer shown.
wait_gone() {
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.2
    done
    return 1
}

# type_text ID TEXT: types the text into the window, which has the keyboard.
type_text() {
    xdotool windowfocus --sync "$1" && xdotool type --delay 10 "$2"
}

# File > Exit on a changed document, No to saving it: the program ends.
exit_discarding() {
    local box
    type_into "$1" alt+f || { fail "could not type"; return 1; }
    sleep 0.5
    xdotool key x
    box=$(wait_window "$box_title") || { fail "no save question after File > Exit"; return 1; }
    type_into "$box" n || { fail "could not type"; return 1; }
    expect_code 0
}

# Browsing for the trainer, then Save, used to offer the trainer's name in
# the save dialog, and Return wrote the VarnFile into the program.
case_save_after_browsing_trainer() {
    new_home save-after-browse
    write_settings "$prog_dir" "$library"
    local trainer="$library/trainer.exe" win dialog box
    { printf 'MZ\220\0\3\0\0\0'; head -c 115349 /dev/urandom; } >"$trainer"
    cp "$trainer" "$home/trainer-before"
    start
    win=$(wait_window "^$main_title\$") || { fail "no window"; return; }
    type_into "$win" alt+p || { fail "could not type"; return; }
    sleep 0.5
    xdotool key b
    sleep 0.3
    xdotool key t
    dialog=$(wait_window "^Locate Trainer\$") || { fail "no browse dialog"; return; }
    type_text "$dialog" "$trainer" && xdotool key Return || { fail "could not type"; return; }
    wait_gone "$dialog" || { fail "the browse dialog stayed"; return; }
    win=$(wait_window "^untitled \\* - ") || { fail "the trainer was not taken"; return; }

    type_into "$win" ctrl+s || { fail "could not type"; return; }
    dialog=$(wait_window "^Save VarnFile\$") || { fail "no save dialog"; return; }
    # Accept whatever name the dialog offers: none, so it stays.
    type_into "$dialog" Return || { fail "could not type"; return; }
    sleep 1
    cmp -s "$trainer" "$home/trainer-before" || { fail "the trainer changed"; return; }
    [ -n "$(windows "^Save VarnFile\$")" ] || { fail "the save dialog offered a name"; return; }
    # The trainer named on purpose is refused.
    type_text "$dialog" "trainer.exe" && xdotool key Return || { fail "could not type"; return; }
    box=$(wait_window "$box_title") || { fail "no message for a program named as the VarnFile"; return; }
    type_into "$box" Return || { fail "could not type"; return; }
    cmp -s "$trainer" "$home/trainer-before" || { fail "the trainer changed"; return; }
    [ "$(ls -A "$library")" = trainer.exe ] || { fail "files were left: $(ls -A "$library")"; return; }
    win=$(wait_window "^untitled \\* - ") || { fail "the window is gone or was saved"; return; }
    exit_discarding "$win" || return
    echo "PASS: $case_name"
}

# A save under a file-size limit fails and says so; the program and its
# unsaved work stay.
case_save_under_file_size_limit() {
    new_home file-size-limit
    write_settings "$prog_dir" "$library"
    local file="$library/Big.vhf" win dialog box
    { printf '[General]\r\nVHF.Version=1.0\r\n[Notes]\r\n'
      for i in $(seq 100); do printf 'Line%d=some notes that make the file larger than the limit\r\n' "$i"; done
    } >"$file"
    cp "$file" "$home/before.vhf"
    file_limit=4
    start
    win=$(wait_window "^$main_title\$") || { fail "no window under the limit"; return; }
    type_into "$win" ctrl+o || { fail "could not type"; return; }
    dialog=$(wait_window "^Open VarnFile\$") || { fail "no open dialog"; return; }
    type_text "$dialog" "$file" && xdotool key Return || { fail "could not type"; return; }
    win=$(wait_window "^Big.vhf - ") || { fail "the VarnFile did not open"; return; }
    type_into "$win" alt+p || { fail "could not type"; return; }
    sleep 0.5
    xdotool key s
    sleep 0.3
    xdotool key g
    dialog=$(wait_window "^Input Game Switch\$") || { fail "no switch box"; return; }
    type_text "$dialog" "windowed" && xdotool key Return || { fail "could not type"; return; }
    win=$(wait_window "^Big.vhf \\* - ") || { fail "the edit did not take"; return; }

    type_into "$win" ctrl+s || { fail "could not type"; return; }
    box=$(wait_window "$box_title") || { fail "no message: the save did not fail, or killed the program"; return; }
    type_into "$box" Return || { fail "could not type"; return; }
    kill -0 "$pid" 2>/dev/null || { fail "the program ended"; return; }
    cmp -s "$file" "$home/before.vhf" || { fail "the VarnFile changed"; return; }
    win=$(wait_window "^Big.vhf \\* - ") || { fail "the work is no longer unsaved"; return; }
    exit_discarding "$win" || return
    [ "$(ls -A "$library")" = Big.vhf ] || { fail "files were left: $(ls -A "$library")"; return; }
    echo "PASS: $case_name"
}

case_normal_start_and_exit
case_moved_program_cancelled
case_library_refused
case_library_created
case_command_line_ignored
case_translation_for_language
case_save_after_browsing_trainer
case_save_under_file_size_limit

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
