#!/usr/bin/env bash
# Takes the README's pictures of the window again from the built program,
# at scale 1 and 2, on a virtual display, with the sample VarnFile below:
#
#   xvfb-run -a -s "-screen 0 1280x1024x24" docs/screenshot.sh build/VHolt
#
# A virtual display has no window manager, so the program's own part (the
# menus and controls) is taken and set into the frame of the picture in
# place; the title, the only text of the frame, stays the same.
set -euo pipefail
vholt=$(realpath "${1:?usage: screenshot.sh path/to/VHolt}")
cd "$(dirname "$0")"
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
library="$home/Documents/My VarnFiles"
mkdir -p "$home/.config/Quillmarsh/Varnholt" "$library" "$home/.run"
chmod 700 "$home/.run"
printf '[General]\r\nVersion=1.0.4\r\nPath=%s\r\n[Library]\r\nFolder=%s\r\n' \
  "$(dirname "$vholt")" "$library" >"$home/.config/Quillmarsh/Varnholt/VHolt.ini"
printf '%s\r\n' '[General]' 'VHF.Version=1.0' '[Trainer]' 'TrainerLaunchesGame=false' \
  'Path=/home/ada/.wine/drive_c/Trainers/Skyreach Saga +12 Trainer.exe' 'Switch=/hotkeys' \
  '[Game]' 'LaunchGameFirst=true' 'Path=/home/ada/.wine/drive_c/Games/Skyreach Saga/Skyreach.exe' \
  'Switch=-windowed' >"$library/Skyreach Saga.vhf"

wait_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

for scale in 1 2; do
  picture=screenshot.png
  [ "$scale" = 2 ] && picture=screenshot@2x.png
  env -i PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" LANG=C.UTF-8 \
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/.run" \
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$vholt" &
  pid=$!
  window=$(wait_window "^untitled - Quillmarsh Varnholt$")
  xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+o
  dialog=$(wait_window "^Open VarnFile$")
  xdotool windowfocus --sync "$dialog" type --delay 20 "$library/Skyreach Saga.vhf"
  xdotool key Return
  window=$(wait_window "^Skyreach Saga.vhf - Quillmarsh Varnholt$")
  sleep 1
  import -window "$window" "$home/client.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  # The frame's border is one pixel, its title bar 19 below that.
  composite -geometry +1+20 "$home/client.png" "$picture" -define png:color-type=2 "$picture"
done
