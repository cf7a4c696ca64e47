#!/usr/bin/env bash
# Frames decoded on the build's workers: 300 PNG frames of 1920 x 1080 (ffmpeg's testsrc2) at 30
# frames per second (a) into an uncompressed AVI, against
#   ffmpeg -framerate 30 -i %04d.png -c:v rawvideo -pix_fmt bgr24 out.avi
# and (b) into MP4 (H.264 at the program's default quality 6500, rate factor 17.85), against
#   ffmpeg -framerate 30 -i %04d.png -c:v libx264 -crf 17.85 -pix_fmt yuv420p out.mp4
# and (c) a split build (Motion JPEG at the program's presets, each group of frames on a worker
# of its own) against its ceiling: N ffmpeg processes at once, each encoding 1/N of the frames
#   ffmpeg -framerate 30 -start_number K -i %04d.png -frames:v M -c:v mjpeg -q:v 12 -pix_fmt yuvj420p
# (N the cores the row runs on; its peak is the largest process's), and (d) 300 JPEG frames of
# the same pictures (ffmpeg's mjpeg encoder at -q:v 2) into an uncompressed AVI against
#   ffmpeg -framerate 30 -i %04d.jpg -c:v rawvideo -pix_fmt bgr24 out.avi
# on every core and pinned to two (taskset -c 0,1). The commands of a row run in turn, RUNS times
# (default 5), so that the machine's load falls on each alike; the table gives the median wall
# time, the largest peak resident memory (GNU time -v) and the output's size, and for (b) the
# PSNR of each output against the frames (RGB, ffmpeg's psnr filter). FW_BEFORE names another
# flickwright-build (an earlier build of the program) measured in the same turns.
#
#   bench/image/run-decode-bench.sh [BUILD_DIR]   (default build-bench; built here when missing)
#   RUNS=3 CASES="a d" PINS="all" FW_BEFORE=/old/flickwright-build bench/image/run-decode-bench.sh
# Installs Debian's ffmpeg (and GNU time) when missing, through sudo when not root.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
runs=${RUNS:-5}
cases=${CASES:-a b c d}
pins=${PINS:-all two}
count=300

need=()
command -v ffmpeg >/dev/null || need+=(ffmpeg)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi
if [ ! -x "$build/src/cli/flickwright-build" ]; then
    scripts/build.sh "$build" -DFW_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
fi
fw=$(realpath "$build/src/cli/flickwright-build")
if [ -n "${FW_BENCH_DIR:-}" ]; then
    scratch=$FW_BENCH_DIR
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/fw-dbench-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
fi
frames=$scratch/png
mkdir -p "$frames"
if [ ! -f "$frames/$(printf %04d "$count").png" ]; then
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" -frames:v "$count" \
        -start_number 1 "$frames/%04d.png"
fi
jpegs=$scratch/jpg
if [[ " $cases " == *" d "* ]] && [ ! -f "$jpegs/$(printf %04d "$count").jpg" ]; then
    mkdir -p "$jpegs"
    ffmpeg -v error -y -i "$frames/%04d.png" -q:v 2 -start_number 1 "$jpegs/%04d.jpg"
fi
files=("$frames"/*.png)
cat "${files[@]}" >/dev/null # into the page cache

# One run: sets w (wall seconds) and p (peak KiB) of the command.
run_once() { # output command...
    local out=$1
    shift
    rm -f "$out"
    local log=$scratch/time.log
    if ! /usr/bin/time -v -o "$log" "$@" >/dev/null 2>"$scratch/err.log"; then
        echo "command failed: $*" >&2
        cat "$scratch/err.log" >&2
        exit 1
    fi
    w=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$log")
    p=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# PSNR (RGB, all planes) of a movie against the frames, each movie read back by its own tags.
psnr() { # movie
    ffmpeg -v info -i "$1" -framerate 30 -i "$frames/%04d.png" \
        -lavfi "[0:v]format=gbrp[a];[1:v]format=gbrp[b];[a][b]psnr" -f null - 2>&1 |
        sed -nE 's/.*PSNR .* average:([0-9.inf]+).*/\1/p' | tail -1
}

echo "$count frames of 1920 x 1080 (PNG; JPEG in d); median of $runs runs in turn; load average $(cut -d' ' -f1 /proc/loadavg) at the start"
printf "%-4s %-5s %-20s %8s %9s %9s %8s\n" case cores tool "wall s" "peak MiB" "file MiB" "PSNR dB"
for c in $cases; do
    ext=$([ "$c" = b ] && echo mp4 || echo avi)
    inputs=("${files[@]}")
    pattern=$frames/%04d.png
    if [ "$c" = d ]; then
        inputs=("$jpegs"/*.jpg)
        pattern=$jpegs/%04d.jpg
        cat "${inputs[@]}" >/dev/null
    fi
    ffargs=(-c:v rawvideo -pix_fmt bgr24)
    ourargs=()
    [ "$c" = b ] && ffargs=(-c:v libx264 -crf 17.85 -pix_fmt yuv420p)
    [ "$c" = c ] && ourargs=(-c MJPG)
    tools=(ours ffmpeg)
    [ -n "${FW_BEFORE:-}" ] && tools=(before ours ffmpeg)
    for pin in $pins; do
        prefix=()
        [ "$pin" = two ] && prefix=(taskset -c 0,1)
        declare -A walls=() peaks=()
        for _ in $(seq "$runs"); do
            for t in "${tools[@]}"; do
                out=$scratch/$t.$ext
                case $t in
                ours) run_once "$out" "${prefix[@]}" "$fw" -q -r 30 "${ourargs[@]}" -o "$out" "${inputs[@]}" ;;
                before) run_once "$out" "${prefix[@]}" "$FW_BEFORE" -q -r 30 "${ourargs[@]}" -o "$out" "${inputs[@]}" ;;
                ffmpeg) if [ "$c" = c ]; then
                    run_once "$out" "${prefix[@]}" bash -c 'n=$1; dir=$2; out=$3; per=$(( ('"$count"' + n - 1) / n ))
                        for k in $(seq 0 $((n - 1))); do
                            ffmpeg -v error -y -framerate 30 -start_number $((1 + k * per)) -i "$dir/%04d.png" \
                                -frames:v "$per" -c:v mjpeg -q:v 12 -pix_fmt yuvj420p "$out.$k.avi" &
                        done
                        wait; cat "$out".*.avi > "$out"; rm -f "$out".*.avi' _ \
                        "$([ "$pin" = two ] && echo 2 || nproc)" "$frames" "$out"
                else
                    run_once "$out" "${prefix[@]}" ffmpeg -v error -y -framerate 30 \
                        -i "$pattern" "${ffargs[@]}" "$out"
                fi ;;
                esac
                walls[$t]="${walls[$t]:-} $w"
                [ "${peaks[$t]:-0}" -lt "$p" ] && peaks[$t]=$p
            done
        done
        for t in "${tools[@]}"; do
            out=$scratch/$t.$ext
            # shellcheck disable=SC2086
            wall=$(median ${walls[$t]})
            q=""
            [ "$c" = b ] && q=$(psnr "$out" | tail -1)
            printf "%-4s %-5s %-20s %8s %9.1f %9.0f %8s\n" "$c" "$pin" "$t" "$wall" \
                "$(awk "BEGIN{print ${peaks[$t]} / 1024}")" \
                "$(awk "BEGIN{print $(stat -c %s "$out") / 1048576}")" "$q"
        done
        unset walls peaks
    done
done
echo "load average $(cut -d' ' -f1 /proc/loadavg) at the end"
