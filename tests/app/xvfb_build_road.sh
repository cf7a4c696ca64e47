#!/usr/bin/env bash
# The build road as a user takes it, on the real program under Xvfb: drop three bitmaps from
# another program, set their durations, F9, watch the movie loop, F10, then close the window
# during a long build. Prints what it sees and leaves screenshots in a folder.
#   tests/app/xvfb_build_road.sh <build-dir> [screenshot-dir]
# Needs xvfb-run, xdotool, ImageMagick's import, python3 (bitmaps, pixels, the close message)
# and the drag source tests/framelist/fw_drag_source of the same build.
set -euo pipefail
build=$(realpath "$1")
shots=${2:-/tmp/flickwright-road}
if [ -z "${FW_IN_XVFB:-}" ]; then
    FW_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$shots"
fi
mkdir -p "$shots"
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# Solid bitmaps: three of 64 x 48 (red, green, blue) and 400 of 640 x 480 for a long build.
python3 - "$work" <<'EOF'
import struct, sys
def bmp(path, w, h, rgb):
    px = bytes([rgb & 255, (rgb >> 8) & 255, rgb >> 16]) * (w * h)
    head = b'BM' + struct.pack('<IHHI', 54 + len(px), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(px), 2835, 2835, 0, 0)
    open(path, 'wb').write(head + info + px)
d = sys.argv[1]
for name, rgb in (('red', 0xff0000), ('green', 0x00ff00), ('blue', 0x0000ff)):
    bmp(f'{d}/{name}.bmp', 64, 48, rgb)
for i in range(400):
    bmp(f'{d}/big{i:03d}.bmp', 640, 480, (i * 0x2f1b07) & 0xffffff)
EOF

# The colour at x, y of a window, as #RRGGBB.
pixel() {
    import -window "$1" -depth 8 "$work/p.ppm" 2>/dev/null
    python3 - "$work/p.ppm" "$2" "$3" <<'EOF'
import sys
d = open(sys.argv[1], 'rb').read()
f = d.split(maxsplit=4)  # magic, width, height, maxval, pixels
w, x, y = int(f[1]), int(sys.argv[2]), int(sys.argv[3])
o = (y * w + x) * 3
print('#%02X%02X%02X' % tuple(f[4][o:o + 3]))
EOF
}
# Colour changes at the centre of a window over a few seconds, with their times in ms.
watch_colours() {
    local start=$(date +%s%N) last=""
    for _ in $(seq 25); do
        local c t
        c=$(pixel "$1" 32 24)
        t=$((($(date +%s%N) - start) / 1000000))
        [ "$c" != "$last" ] && echo "    $t ms: $c"
        last=$c
    done
}
# WM_DELETE_WINDOW, as a window manager's close button sends it.
wm_close() {
    python3 - "$1" <<'EOF'
import ctypes, sys
X = ctypes.cdll.LoadLibrary('libX11.so.6')
X.XOpenDisplay.restype = ctypes.c_void_p
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class Msg(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),
                ('message_type', ctypes.c_ulong), ('format', ctypes.c_int),
                ('data', ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [('xclient', Msg), ('pad', ctypes.c_long * 24)]
X.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(Event)]
X.XFlush.argtypes = [ctypes.c_void_p]
d = X.XOpenDisplay(None)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = X.XInternAtom(d, b'WM_PROTOCOLS', 0)
e.xclient.format = 32
e.xclient.data[0] = X.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
X.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))
X.XFlush(d)
EOF
}
# Frames and stream length of an AVI, read from its chunks.
avi_summary() {
    python3 - "$1" <<'EOF'
import struct, sys
d = open(sys.argv[1], 'rb').read()
assert d[:4] == b'RIFF' and d[8:12] == b'AVI ', 'not an AVI'
chunks = []
def walk(i, end):
    while i + 8 <= end:
        cid, size = d[i:i + 4], struct.unpack('<I', d[i + 4:i + 8])[0]
        if cid in (b'RIFF', b'LIST'):
            walk(i + 12, i + 8 + size)
        else:
            chunks.append((cid, i, size))
        i += 8 + size + (size & 1)
walk(0, len(d))
frames = sum(1 for c, _, s in chunks if c in (b'00db', b'00dc') and s > 0)
strh = next(i for c, i, _ in chunks if c == b'strh')
handler = d[strh + 12:strh + 16].decode('latin-1')
length = struct.unpack('<I', d[strh + 40:strh + 44])[0]
idx1 = any(c == b'idx1' for c, _, _ in chunks)
print(f'{frames} frames, stream length {length}, handler {handler!r}, idx1 {idx1}')
EOF
}
drag() { # from the source window at (sx, sy) to (tx, ty)
    xdotool mousemove "$1" "$2" mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $(($1 + ($3 - $1) * step / 8)) $(($2 + ($4 - $2) * step / 8))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    sleep 1
}
type_into() { # click at x, y, replace the text
    xdotool mousemove "$1" "$2" click 1
    sleep 0.2
    xdotool key ctrl+a
    xdotool type "$3"
    sleep 0.2
}

"$build/src/app/flickwright" &
prog=$!
pids+=("$prog")
"$build/tests/framelist/fw_drag_source" 80 20 "$work/red.bmp" "$work/green.bmp" \
    "$work/blue.bmp" &
pids+=($!)
wnd=$(xdotool search --sync --name '^Flickwright$' | head -1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wnd")" # X, Y of the main window
list_x=$((X + 110))
item_y() { echo $((Y + 47 + 37 * $1)); } # centre of list entry i (0-based)

echo "1. drop red, green, blue on the list"
drag 160 60 $list_x $((Y + 100))
import -window root "$shots/1-dropped.png"

echo "2. durations 1, 3, 2 through the duration box"
spin_y=$((Y + HEIGHT - 66)) # the duration box, above the page tabs and the status line
xdotool mousemove $list_x "$(item_y 1)" click 1
sleep 0.3
type_into $list_x $spin_y 3
xdotool mousemove $list_x "$(item_y 2)" click 1
sleep 0.3
type_into $list_x $spin_y 2
xdotool mousemove $list_x "$(item_y 1)" click 1
sleep 0.3
import -window root "$shots/2-durations.png"

echo "3. the output file on the AVI Options page"
xdotool mousemove $((X + 129)) $((Y + HEIGHT - 32)) click 1 # "AVI Options"
sleep 0.3
type_into $((X + 100)) $((Y + 64)) "$work/road.avi"
xdotool mousemove $((X + 41)) $((Y + HEIGHT - 32)) click 1 # "Construct"
sleep 0.3
xdotool mousemove $list_x "$(item_y 0)" click 1
sleep 0.3

echo "4. F9: the file is built and plays in a loop (8 fps: red 125 ms, green 375, blue 250)"
xdotool key F9
movie=$(xdotool search --sync --name '^road.avi$' | head -1)
sleep 0.3
import -window root "$shots/3-f9-playing.png"
echo "    $(avi_summary "$work/road.avi")"
watch_colours "$movie"

echo "5. F10: the looping movie is stopped and closed, the compression options are asked for;"
echo "   Motion JPEG is chosen (two down from the preset) and confirmed"
xdotool windowfocus "$wnd"
xdotool key F10
sleep 1
xdotool key alt+c Down Down
sleep 0.3
import -window root "$shots/4-f10-options.png"
for w in $(xdotool search --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$w" 2>/dev/null || true)
    case "$name" in Flickwright | road.avi | "Drag source" | fw_drag_source | Qt* | "") ;;
    *) echo "    window up: $name" ;;
    esac
done
xdotool key Return # OK
sleep 1
import -window root "$shots/5-f10-playing.png"
echo "    $(avi_summary "$work/road.avi")"
movie=$(xdotool search --sync --name '^road.avi$' | head -1)
watch_colours "$movie"

echo "6. a close during a long build: the build ends after its frame, the file is complete"
xdotool windowfocus "$wnd"
xdotool mousemove $list_x "$(item_y 0)" click 1
xdotool key shift+Delete # Clear File List
"$build/tests/framelist/fw_drag_source" 80 120 "$work"/big*.bmp &
pids+=($!)
xdotool search --sync --name '^Drag source$' >/dev/null
sleep 1
drag 160 160 $list_x $((Y + 100))
xdotool mousemove $((X + 129)) $((Y + HEIGHT - 32)) click 1
sleep 0.3
type_into $((X + 100)) $((Y + 64)) "$work/long.avi"
xdotool mousemove $((X + 41)) $((Y + HEIGHT - 32)) click 1
sleep 0.3
xdotool mousemove $list_x "$(item_y 0)" click 1
xdotool key F9
wm_close "$wnd"
import -window root "$shots/6-closing.png"
# The close comes back once the build has ended; the list has changes, so the window asks
# whether to save them: Discard (the button after Save, which has the focus).
sleep 2
import -window root "$shots/7-save-changes.png"
xdotool key Tab space
status=0
wait "$prog" || status=$?
pids=("${pids[@]:1}")
echo "    the program ended with status $status"
echo "    $(avi_summary "$work/long.avi") (400 frames were listed)"
echo "screenshots in $shots"
