#!/usr/bin/env bash
# Compressed builds on every core against the ffmpeg command line with the same encoder and
# settings: (a) 300 frames of 640 x 480 and (b) 100 frames of 1920 x 1080 (ffmpeg's testsrc2
# pattern as 24-bit bitmaps), through MS Video 1, Motion JPEG, HuffYUV and H.264 at the
# program's presets (quality 6500, a key frame every 7 frames), on all cores and pinned to two
# (taskset -c 0,1). Prints the median wall time and the largest peak resident memory of RUNS
# runs of each whole process, the file size and the PSNR (YUV 4:4:4 against the bitmaps) of
# both outputs, the ratio ffmpeg / ours (above 1: ours is faster), and the machine's load
# average (one minute) when the row was measured.
#
#   bench/compress/run-pipeline-bench.sh [BUILD_DIR]   (default build-bench)
#   RUNS=5 CODECS="MSVC MJPG" CASES=a FW_BENCH_DIR=/somewhere bench/compress/run-pipeline-bench.sh
# Installs Debian's ffmpeg when it is missing (through sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
runs=${RUNS:-3}
codecs=${CODECS:-MSVC MJPG HFYU H264}
cases=${CASES:-a b}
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
fw=$PWD/$build/src/cli/flickwright-build
if [ -n "${FW_BENCH_DIR:-}" ]; then
    scratch=$FW_BENCH_DIR
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/fw-pbench-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
fi

make_case() { # name count size
    mkdir -p "$scratch/$1"
    [ -f "$scratch/$1/$(printf %04d "$2").bmp" ] ||
        ffmpeg -v error -f lavfi -i "testsrc2=size=$3:rate=8" -frames:v "$2" -pix_fmt bgr24 \
            "$scratch/$1/%04d.bmp"
    cat "$scratch/$1"/*.bmp >/dev/null # into the page cache
}

# The ffmpeg settings that match the program's presets for each code.
ffmpeg_settings() {
    case $1 in
    MSVC) echo "-c:v msvideo1 -keyint_min 6" ;;
    MJPG) echo "-c:v mjpeg -q:v 12 -pix_fmt yuvj420p" ;;
    HFYU) echo "-c:v huffyuv -pix_fmt rgb24" ;;
    H264) echo "-c:v libx264 -crf 17.85 -g 7 -bf 0 -pix_fmt yuv420p" ;;
    esac
}

# Runs a command RUNS times; sets wall (median) and peak (largest, KiB).
measure_median() { # output command...
    local out=$1
    shift
    local walls=()
    peak=0
    for _ in $(seq "$runs"); do
        rm -f "$out"
        local line w p s
        line=$("$measure" -- "$@")
        w=$(sed -E 's/.*wall=([0-9.]+).*/\1/' <<<"$line")
        p=$(sed -E 's/.*peak_kib=([0-9]+).*/\1/' <<<"$line")
        s=$(sed -E 's/.*status=([0-9]+).*/\1/' <<<"$line")
        if [ "$s" != 0 ]; then
            echo "command failed (status $s): $*" >&2
            exit 1
        fi
        walls+=("$w")
        [ "$p" -gt "$peak" ] && peak=$p
    done
    wall=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
}

psnr() { # movie frames-dir
    ffmpeg -nostats -i "$1" -framerate 8 -i "$2/%04d.bmp" -lavfi \
        "[0:v]format=yuv444p[a];[1:v]format=yuv444p[b];[a][b]psnr" -f null - 2>&1 |
        sed -nE 's/.*PSNR .*average:([0-9.inf]+).*/\1/p'
}

echo "compressed builds against ffmpeg $(ffmpeg -version | head -1 | cut -d' ' -f3), median of $runs runs"
echo "(other work on the machine shows in the figures; load now: $(cut -d' ' -f1-3 /proc/loadavg))"
printf "%-4s %-5s %-6s %9s %9s %8s %9s %9s %6s %10s %10s %7s %7s\n" case codec cores \
    "ours s" "ffmpeg s" "ff/ours" "ours MiB" "ff MiB" "load" "ours B" "ffmpeg B" "ours dB" "ff dB"
for c in $cases; do
    case $c in
    a) make_case a 300 640x480 ;;
    b) make_case b 100 1920x1080 ;;
    esac
    files=("$scratch/$c"/*.bmp)
    for codec in $codecs; do
        ours=$scratch/ours-$c-$codec.avi
        ref=$scratch/ffmpeg-$c-$codec.avi
        for pin in all 2; do
            prefix=()
            [ "$pin" = 2 ] && prefix=(taskset -c 0,1)
            measure_median "$ours" "${prefix[@]}" "$fw" -q -r 8 -c "$codec" -o "$ours" "${files[@]}"
            ours_wall=$wall ours_peak=$peak
            # shellcheck disable=SC2046
            measure_median "$ref" "${prefix[@]}" ffmpeg -v error -y -framerate 8 \
                -i "$scratch/$c/%04d.bmp" $(ffmpeg_settings "$codec") "$ref"
            ref_wall=$wall ref_peak=$peak
            printf "%-4s %-5s %-6s %9s %9s %8s %9s %9s %6s %10s %10s %7s %7s\n" "$c" "$codec" \
                "$pin" "$ours_wall" "$ref_wall" \
                "$(awk "BEGIN{printf \"%.2f\", $ref_wall / $ours_wall}")" \
                "$(awk "BEGIN{printf \"%.1f\", $ours_peak / 1024}")" \
                "$(awk "BEGIN{printf \"%.1f\", $ref_peak / 1024}")" "$(cut -d' ' -f1 /proc/loadavg)" \
                "$(stat -c %s "$ours")" "$(stat -c %s "$ref")" \
                "$(psnr "$ours" "$scratch/$c")" "$(psnr "$ref" "$scratch/$c")"
        done
    done
done
