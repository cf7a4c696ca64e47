#!/usr/bin/env bash
# Frames from PNG files: 300 frames of 1920 x 1080, read, decoded and converted into an
# uncompressed build by flickwright-build, against ffmpeg -i %04d.png -c:v rawvideo on the same
# frames (and the same with -pix_fmt bgr24, the layout an AVI reader expects) (both from the page cache, 8 frames per second). Prints the best wall time of RUNS runs,
# frames per second, the peak resident memory and the output size, then reads both outputs with
# libavformat (fw-bench-probe).
#
#   bench/image/run-image-bench.sh [BUILD_DIR]    (default build-bench; built here when missing)
#   RUNS=5 FW_BENCH_DIR=/somewhere bench/image/run-image-bench.sh
#
# ffmpeg makes the frames (its testsrc2 pattern, full colour) and is the reference; the install
# step below adds it when it is missing, as a Debian package.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
runs=${RUNS:-3}
count=${FRAMES:-300}

# Install step.
if ! command -v ffmpeg >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends ffmpeg
fi
if [ ! -x "$build/bench/fw-bench-measure" ] || [ ! -x "$build/src/cli/flickwright-build" ]; then
    scripts/build.sh "$build" -DFW_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
fi
measure=$PWD/$build/bench/fw-bench-measure
probe=$PWD/$build/bench/fw-bench-probe
fw=$PWD/$build/src/cli/flickwright-build

if [ -n "${FW_BENCH_DIR:-}" ]; then
    scratch=$FW_BENCH_DIR
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/fw-ibench-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
fi
frames=$scratch/png
mkdir -p "$frames"
if [ ! -f "$frames/$(printf %04d "$count").png" ]; then
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=8" -frames:v "$count" \
        -start_number 1 "$frames/%04d.png"
fi
files=("$frames"/*.png)
cat "${files[@]}" >/dev/null # into the page cache

best() {  # output command...: sets wall (best of RUNS), peak (largest, KiB), size
    local out=$1
    shift
    wall=""
    peak=0
    for _ in $(seq "$runs"); do
        rm -f "$out"
        sync
        local line w p s
        line=$("$measure" -- "$@")
        w=$(sed -E 's/.*wall=([0-9.]+).*/\1/' <<<"$line")
        p=$(sed -E 's/.*peak_kib=([0-9]+).*/\1/' <<<"$line")
        s=$(sed -E 's/.*status=([0-9]+).*/\1/' <<<"$line")
        if [ "$s" != 0 ]; then
            echo "command failed (status $s): $*" >&2
            exit 1
        fi
        if [ -z "$wall" ] || awk "BEGIN{exit !($w < $wall)}"; then wall=$w; fi
        [ "$p" -gt "$peak" ] && peak=$p
    done
    size=$(stat -c %s "$out")
}

row() {  # tool
    printf "%-18s %8s %8s %9s %9s\n" "$1" "$wall" "$(awk "BEGIN{printf \"%.1f\", $count / $wall}")" \
        "$(awk "BEGIN{printf \"%.1f\", $peak / 1024}")" "$(awk "BEGIN{printf \"%.0f\", $size / 1048576}")"
}

echo "$count PNG frames of 1920 x 1080 into an uncompressed AVI, best of $runs runs ($scratch)"
printf "%-18s %8s %8s %9s %9s\n" tool "wall s" "frames/s" "peak MiB" "file MiB"
best "$scratch/ours.avi" "$fw" -q -o "$scratch/ours.avi" "${files[@]}"
row flickwright-build
# The command as people type it keeps the PNGs' RGB order, which an AVI cannot say (ffmpeg
# warns that its file is unreadable); with -pix_fmt bgr24 it writes the DIB order, as we do.
best "$scratch/ffmpeg.avi" ffmpeg -v quiet -y -framerate 8 -i "$frames/%04d.png" -c:v rawvideo \
    "$scratch/ffmpeg.avi"
row ffmpeg
best "$scratch/ffmpeg-bgr.avi" ffmpeg -v error -y -framerate 8 -i "$frames/%04d.png" \
    -c:v rawvideo -pix_fmt bgr24 "$scratch/ffmpeg-bgr.avi"
row "ffmpeg bgr24"
echo
"$probe" "$scratch/ours.avi" "$scratch/ffmpeg.avi" "$scratch/ffmpeg-bgr.avi"
