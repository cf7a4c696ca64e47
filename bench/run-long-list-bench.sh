#!/usr/bin/env bash
# A time-lapse of a long list in every kind of movie the batch builder writes: ten 64 x 48
# bitmaps (ffmpeg's testsrc2), made once and listed over and over, built at each count in
# COUNTS. Prints the wall time, the peak resident memory (fw-bench-measure), the output size
# and the frames read back from the output, so that memory can be compared across counts.
#
#   bench/run-long-list-bench.sh [BUILD_DIR]              (default build-bench)
#   COUNTS="10000 100000" KINDS="avi mp4" bench/run-long-list-bench.sh build-bench
# A kind is an extension, optionally with a compressor code after a colon (avi:MJPG).
# Installs Debian's ffmpeg when it is missing (through sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
counts=${COUNTS:-10000 100000}
kinds=${KINDS:-avi avi:MJPG avi:MSVC mp4 mkv webm gif:GIFF gif:GIFM webp apng}
if ! command -v ffmpeg >/dev/null; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends ffmpeg
fi
if [ ! -x "$build/bench/fw-bench-measure" ] || [ ! -x "$build/src/cli/flickwright-build" ]; then
    scripts/build.sh "$build" -DFW_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
fi
measure=$PWD/$build/bench/fw-bench-measure
probe=$PWD/$build/bench/fw-bench-probe
fw=$PWD/$build/src/cli/flickwright-build
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fw-long-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
ffmpeg -v error -f lavfi -i "testsrc2=size=64x48:rate=8" -frames:v 10 -pix_fmt bgr24 \
    -start_number 0 "$scratch/f%d.bmp"

# Frames in a movie: libavformat's packets, or for WebP (which FFmpeg 5.1 cannot demux as an
# animation) the ANMF chunks of the RIFF file.
frames_in() {
    case $1 in
    *.webp)
        python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
pos, frames = 12, 0
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
    frames += tag == b'ANMF'
    pos += 8 + size + (size & 1)
print(frames)
EOF
        ;;
    *) "$probe" "$1" 2>/dev/null | sed -nE 's/.* ([0-9]+) packets.*/\1/p' ;;
    esac
}

echo "long lists of 64 x 48 frames (load now: $(cut -d' ' -f1-3 /proc/loadavg))"
printf "%-10s %8s %9s %9s %12s %8s\n" kind frames "wall s" "peak MiB" "bytes" "read"
for n in $counts; do
    awk -v n="$n" -v d="$scratch" 'BEGIN { for (i = 0; i < n; ++i) print d "/f" (i % 10) ".bmp" }' \
        >"$scratch/list-$n.lst"
    for kind in $kinds; do
        ext=${kind%%:*}
        code=""
        [ "$kind" != "$ext" ] && code=${kind#*:}
        out=$scratch/out.$ext
        rm -f "$out"
        args=(-q -o "$out")
        [ -n "$code" ] && args+=(-c "$code")
        line=$("$measure" -- "$fw" "${args[@]}" "$scratch/list-$n.lst")
        wall=$(sed -E 's/.*wall=([0-9.]+).*/\1/' <<<"$line")
        peak=$(sed -E 's/.*peak_kib=([0-9]+).*/\1/' <<<"$line")
        printf "%-10s %8s %9s %9s %12s %8s\n" "$kind" "$n" "$wall" \
            "$(awk "BEGIN{printf \"%.1f\", $peak / 1024}")" "$(stat -c %s "$out")" \
            "$(frames_in "$out")"
    done
done
