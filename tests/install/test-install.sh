#!/usr/bin/env bash
# Installs into a temporary prefix and checks every installed file and both
# metadata files; then builds the Debian package, checks it with lintian
# (an error fails the test), unpacks it and starts the unpacked program
# under a virtual display, which must show its window.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
id=com.quillmarsh.Varnholt
doc=share/doc/quillmarsh-varnholt
man1=share/man/man1/vholt-launch.1.gz
for f in games/VHolt games/vholt-launch $man1 share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/16x16/apps/$id.png share/icons/hicolor/32x32/apps/$id.png \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/256x256/apps/$id.png \
         share/icons/hicolor/scalable/apps/$id.svg share/man/man6/VHolt.6.gz \
         $doc/copyright $doc/changelog.gz; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/games/VHolt" ] || fail "games/VHolt is not executable"
[ -x "$prefix/games/vholt-launch" ] || fail "games/vholt-launch is not executable"
gzip -t "$prefix/$doc/changelog.gz" "$prefix/share/man/man6/VHolt.6.gz" "$prefix/$man1" \
  || fail "a compressed file is damaged"
# A name or a time in the gzip header would make every build differ.
for gz in "$prefix/$doc/changelog.gz" "$prefix/share/man/man6/VHolt.6.gz" "$prefix/$man1"; do
  [ "$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' ')" = 0000000000 ] || fail "$gz has a name or a time stamp"
done
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 \
  || { cat "$work/as.log"; fail "metainfo"; }
echo "installed and validated"

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "package does not depend on Qt Widgets"
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/games/VHolt
[ -x "$program" ] || fail "package holds no usr/games/VHolt"
file -L "$program" | grep -q ', stripped' || fail "the packaged program is not stripped"
launcher=$work/root/usr/games/vholt-launch
file -L "$launcher" | grep -q ', stripped' || fail "the packaged launch command is not stripped"
# The launch command needs no display: it answers without one.
env -u DISPLAY -u WAYLAND_DISPLAY "$launcher" --version | grep -q '^vholt-launch ' \
  || fail "the packaged launch command does not run"
echo "package built: $(basename "$deb")"

# Every tag lintian finds is shown; an error, or lintian failing to run,
# fails the test.
rc=0
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || rc=$?
grep -E '^[EWI]: ' "$work/lintian.log" || true
if [ "$rc" -ne 0 ] || grep -q '^E: ' "$work/lintian.log"; then
  cat "$work/lintian.log"
  fail "lintian reports errors (exit code $rc)"
fi
echo "lintian: no error"

# A home whose settings already know this program and its library folder,
# so the start asks nothing.
home=$work/home
mkdir -p "$home/.config/Quillmarsh/Varnholt" "$home/Documents/My VarnFiles"
printf '[General]\r\nVersion=1.0.4\r\nPath=%s\r\n[Library]\r\nFolder=%s\r\n' \
  "$work/root/usr/games" "$home/Documents/My VarnFiles" >"$home/.config/Quillmarsh/Varnholt/VHolt.ini"

cat >"$work/session.sh" <<'SESSION'
program=$1
"$program" & pid=$!
for _ in $(seq 1 100); do
  if xdotool search --name '^untitled - Quillmarsh Varnholt$' >/dev/null 2>&1; then
    kill "$pid"; wait "$pid" 2>/dev/null; echo "window shown"; exit 0
  fi
  sleep 0.1
done
kill "$pid" 2>/dev/null; exit 1
SESSION
env -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=xcb \
  xvfb-run -a sh "$work/session.sh" "$program" || fail "the unpacked program showed no window"
