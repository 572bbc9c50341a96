#!/bin/sh
# Empties the test's home, makes the folders a desktop session has, then
# runs the test.
home=$1; shift
rm -rf "$home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/.run" "$home/Documents"
chmod 700 "$home/.run"
exec "$@"
