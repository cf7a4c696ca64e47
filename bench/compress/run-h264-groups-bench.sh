#!/usr/bin/env bash
# H.264 into AVI, encoded by key-frame groups on the build's workers, against one ffmpeg and
# against the ceiling: N ffmpeg processes at once, each encoding 1/N of the frames
#   ffmpeg -framerate 30 -start_number K -i f%04d.bmp -frames:v M -c:v libx264 -crf 17.85 -g 7
#          -bf 0 -pix_fmt yuv420p part.avi
# (N the cores the row runs on). 300 bitmaps of 640 x 480 (ffmpeg's testsrc2, bgr24), quality
# 6500 (crf 17.85), a key frame every 7 frames; on every core and pinned to two (taskset -c 0,1).
# The commands of a row run in turn, RUNS times (default 3); the median wall time of each, the
# output's size and its PSNR against the bitmaps (RGB, ffmpeg's psnr filter). FW_BEFORE names
# another flickwright-build (an earlier build) measured in the same turns.
#
#   bench/compress/run-h264-groups-bench.sh [FLICKWRIGHT_BUILD]   (default build/src/cli/...)
set -euo pipefail
cd "$(dirname "$0")/../.."
fw=$(realpath "${1:-build/src/cli/flickwright-build}")
before=${FW_BEFORE:+$(realpath "$FW_BEFORE")}
runs=${RUNS:-3}
count=300
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fw-h264-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
ffmpeg -v error -f lavfi -i testsrc2=size=640x480:rate=30 -frames:v $count -pix_fmt bgr24 f%04d.bmp
ls f*.bmp >list.lst
cat f*.bmp >/dev/null

seconds() { # command... : wall seconds
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc
}
ceiling() { # processes
    local n=$1 each=$(((count + $1 - 1) / $1)) k pids=()
    for ((k = 0; k < n; k++)); do
        ffmpeg -v error -y -framerate 30 -start_number $((1 + k * each)) -i f%04d.bmp \
            -frames:v $each -c:v libx264 -crf 17.85 -g 7 -bf 0 -pix_fmt yuv420p part$k.avi &
        pids+=($!)
    done
    wait "${pids[@]}"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
psnr() { # movie
    ffmpeg -v info -i "$1" -framerate 30 -i f%04d.bmp -lavfi "[0:v]format=gbrp[a];[1:v]format=gbrp[b];[a][b]psnr" \
        -f null - 2>&1 | sed -n 's/.*average:\([0-9.inf]*\).*/\1/p'
}

echo "load (1 min) at start: $(cut -d' ' -f1 /proc/loadavg)"
for pin in all two; do
    run=()
    procs=$(nproc)
    if [ $pin = two ]; then
        run=(taskset -c 0,1)
        procs=2
    fi
    : >ours.t >before.t >one.t >ceil.t
    for ((r = 0; r < runs; r++)); do
        seconds "${run[@]}" "$fw" -c H264 -r 30 -o ours.avi list.lst >>ours.t
        [ -z "$before" ] || seconds "${run[@]}" "$before" -c H264 -r 30 -o before.avi list.lst >>before.t
        seconds "${run[@]}" ffmpeg -v error -y -framerate 30 -i f%04d.bmp -c:v libx264 -crf 17.85 \
            -g 7 -bf 0 -pix_fmt yuv420p one.avi >>one.t
        seconds "${run[@]}" bash -c "count=$count; $(declare -f ceiling); ceiling $procs" >>ceil.t
    done
    c=$(median <ceil.t)
    printf '%s cores (%s ffmpeg for the ceiling), load %s\n' $pin $procs "$(cut -d' ' -f1 /proc/loadavg)"
    printf '  ceiling  %6.3f s\n' "$c"
    printf '  ffmpeg   %6.3f s  %.2f x ceiling  %s bytes  PSNR %s\n' "$(median <one.t)" \
        "$(echo "$(median <one.t) / $c" | bc -l)" "$(stat -c %s one.avi)" "$(psnr one.avi)"
    printf '  ours     %6.3f s  %.2f x ceiling  %s bytes  PSNR %s\n' "$(median <ours.t)" \
        "$(echo "$(median <ours.t) / $c" | bc -l)" "$(stat -c %s ours.avi)" "$(psnr ours.avi)"
    [ -z "$before" ] || printf '  before   %6.3f s  %.2f x ceiling  %s bytes  PSNR %s\n' \
        "$(median <before.t)" "$(echo "$(median <before.t) / $c" | bc -l)" \
        "$(stat -c %s before.avi)" "$(psnr before.avi)"
done
