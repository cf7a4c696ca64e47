#!/usr/bin/env bash
# Makes the pictures of the README's first screen with the program itself, under Xvfb: the
# frames of a bouncing ball, dropped on the real window (window.png, the frame list with a
# frame previewed), and the movie flickwright-build makes of them (walk.gif, when the batch
# builder writes GIF).
#   packaging/screenshots/take.sh <build-dir>
# Needs xvfb-run, xdotool, ImageMagick's import and convert, python3, and the drag source
# tests/framelist/fw_drag_source of the same build.
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${FW_IN_XVFB:-}" ]; then
    FW_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build"
fi
work=$(mktemp -d)
# Settings of its own, so the user's stay untouched: names without their folder, thumbnails on.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/Flickwright"
printf '[Options]\nFolderNamesChk=false\nThumbnailsChk=true\n' >"$XDG_CONFIG_HOME/Flickwright/Flickwright.ini"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# Eight frames of 200 x 150: a ball falling to the ground and bouncing back.
python3 - "$work" <<'PY'
import struct, sys
w, h = 200, 150
heights = [0, 18, 50, 94, 94, 50, 18, 0]  # the ball's drop in pixels
for i, drop in enumerate(heights):
    cx, cy, r = 36 + i * 18, 24 + drop, 16
    rows = []
    for y in range(h - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(w):
            if y >= 134:
                px = (40, 140, 60)  # grass (BGR)
            else:
                px = (235 - y, 200 - y // 2, 120 - y // 3)  # sky
            dx, dy = x - cx, y - cy
            if dx * dx + dy * dy <= r * r:
                shade = 255 - (dx + dy + 2 * r) * 2
                px = (30, max(60, shade // 2), max(120, shade))
            row += bytes(px)
        rows.append(bytes(row))
    px = b''.join(rows)
    head = b'BM' + struct.pack('<IHHI', 54 + len(px), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(px), 2835, 2835, 0, 0)
    open(f'{sys.argv[1]}/ball{i + 1}.bmp', 'wb').write(head + info + px)
PY
frames=("$work"/ball?.bmp)

# The movie, when the batch builder writes GIF.
if "$build/src/cli/flickwright-build" --help | grep -q -- '--loop'; then
    "$build/src/cli/flickwright-build" -q -r 12 --durations 1,1,1,2,1,1,1,3 \
        -o "$here/walk.gif" "${frames[@]}"
fi

"$build/src/app/flickwright" &
pids+=($!)
"$build/tests/framelist/fw_drag_source" 20 20 "${frames[@]}" &
pids+=($!)
wnd=$(xdotool search --sync --name '^Flickwright$' | head -1)
xdotool search --sync --name '^Drag source$' >/dev/null
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wnd")" # X, Y of the main window
xdotool mousemove 100 60 mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((100 + (X + 60 - 100) * step / 8)) $((60 + (Y + 100 - 60) * step / 8))
    sleep 0.1
done
sleep 0.3
xdotool mouseup 1
sleep 1
kill "${pids[1]}" 2>/dev/null || true
# Select the third frame (tiles with thumbnails are taller), so the preview shows it.
xdotool mousemove $((X + 110)) $((Y + 47 + 37 * 3)) click 1
sleep 1
import -window "$wnd" "$work/window.png"
convert "$work/window.png" -colors 64 -strip "PNG8:$here/window.png"
ls -l "$here"/window.png "$here"/walk.gif 2>/dev/null || true
