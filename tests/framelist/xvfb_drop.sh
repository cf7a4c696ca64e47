#!/usr/bin/env bash
# Drops three files (bitmap, text, bitmap) from another program onto the real Flickwright
# window under Xvfb, through the X server's drag and drop, and takes a screenshot.
#   tests/framelist/xvfb_drop.sh <build-dir> [screenshot.png]
# Needs xvfb-run, xdotool and ImageMagick's import.
set -euo pipefail
build=$(realpath "$1")
shot=${2:-/tmp/flickwright-drop.png}
if [ -z "${FW_IN_XVFB:-}" ]; then
    FW_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$shot"
fi

files=$(mktemp -d)
trap 'kill $prog $source 2>/dev/null || true; rm -rf "$files"' EXIT
bmp() { # a 1 x 1 24-bit bitmap
    printf 'BM:\0\0\0\0\0\0\0006\0\0\0(\0\0\0\1\0\0\0\1\0\0\0\1\0\30\0\0\0\0\0\4\0\0\0' >"$1"
    printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\40\100\200\0' >>"$1"
}
bmp "$files/first.bmp"
echo "not a bitmap, just some text" >"$files/notes.bmp"
bmp "$files/third.bmp"

"$build/src/app/flickwright" &
prog=$!
"$build/tests/framelist/fw_drag_source" 20 20 "$files/first.bmp" "$files/notes.bmp" \
    "$files/third.bmp" &
source=$!
wnd=$(xdotool search --sync --name '^Flickwright$' | head -1)
xdotool search --sync --name '^Drag source$' >/dev/null
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wnd")" # X, Y, WIDTH, HEIGHT of the main window
# Press on the source, move over the list (the left part of the window), release.
xdotool mousemove 100 60 mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((100 + (X + 60 - 100) * step / 8)) $((60 + (Y + 100 - 60) * step / 8))
    sleep 0.1
done
sleep 0.3
xdotool mouseup 1
sleep 1
import -window root "$shot"
echo "screenshot: $shot"
