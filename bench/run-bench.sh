#!/usr/bin/env bash
# Compares flickwright-build with cat of the same bitmaps into one file (the I/O floor) and,
# where it is installed, ffmpeg, on
#   (a) 500 frames of 640 x 480, 24-bit
#   (b) 100 frames of 1920 x 1080, 24-bit
#   (c) 3 frames of 640 x 480, 24-bit, each with a flip duration of 1,000,000
# all read from the page cache. Prints the best wall time of RUNS runs, the peak resident
# memory, the output size and the ratio to cat, then reads every output with libavformat
# (fw-bench-probe) and with ffprobe where installed.
#
#   bench/run-bench.sh [BUILD_DIR]     (default build-bench; built here when missing)
#   RUNS=5 FW_BENCH_DIR=/somewhere bench/run-bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${RUNS:-3}
if [ ! -x "$build/bench/fw-bench-measure" ] || [ ! -x "$build/src/cli/flickwright-build" ]; then
    scripts/build.sh "$build" -DFW_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
fi
measure=$PWD/$build/bench/fw-bench-measure
frames=$PWD/$build/bench/fw-bench-frames
probe=$PWD/$build/bench/fw-bench-probe
fw=$PWD/$build/src/cli/flickwright-build

if [ -n "${FW_BENCH_DIR:-}" ]; then
    scratch=$FW_BENCH_DIR
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/fw-bench-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
fi
have_ffmpeg=0
command -v ffmpeg >/dev/null && have_ffmpeg=1
have_ffprobe=0
command -v ffprobe >/dev/null && have_ffprobe=1

make_case() {  # name count width height
    mkdir -p "$scratch/$1"
    [ -f "$scratch/$1/$(printf %04d "$2").bmp" ] || "$frames" "$scratch/$1" "$2" "$3" "$4"
}
make_case a 500 640 480
make_case b 100 1920 1080
make_case c 3 640 480

# Runs a command RUNS times on a fresh output; sets wall (best), peak (largest, KiB), size.
measure_best() {  # output stdout-file-or-empty command...
    local out=$1 redirect=$2
    shift 2
    wall=""
    peak=0
    for _ in $(seq "$runs"); do
        rm -f "$out"
        sync
        local args=()
        [ -n "$redirect" ] && args=(--stdout "$redirect")
        local line
        line=$("$measure" "${args[@]}" -- "$@")
        local w p s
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

row() {  # case tool wall peak size floor-wall
    local ratio="-"
    [ -n "$6" ] && ratio=$(awk "BEGIN{printf \"%.2fx\", $3 / $6}")
    printf "%-4s %-18s %9s %10s %11s %8s\n" "$1" "$2" "$3" \
        "$(awk "BEGIN{printf \"%.1f\", $4 / 1024}")" \
        "$(awk "BEGIN{printf \"%.1f\", $5 / 1048576}")" "$ratio"
}

echo "flickwright-build benchmark, best of $runs runs, inputs in $scratch"
printf "%-4s %-18s %9s %10s %11s %8s\n" case tool "wall s" "peak MiB" "file MiB" "vs cat"
outputs=()
for c in a b c; do
    files=("$scratch/$c"/*.bmp)
    cat "${files[@]}" >/dev/null  # into the page cache
    frame_bytes=$(stat -c %s "${files[0]}")
    durations=()
    [ "$c" = c ] && durations=(-d 1000000)

    measure_best "$scratch/$c.cat" "$scratch/$c.cat" cat "${files[@]}"
    cat_wall=$wall
    row "$c" cat "$wall" "$peak" "$size" ""

    measure_best "$scratch/$c.avi" "" "$fw" -q -o "$scratch/$c.avi" "${durations[@]}" "${files[@]}"
    row "$c" flickwright-build "$wall" "$peak" "$size" "$cat_wall"
    fw_wall=$wall
    fw_peak=$peak
    outputs+=("$scratch/$c.avi")

    if [ "$have_ffmpeg" = 1 ] && [ "$c" != c ]; then
        measure_best "$scratch/$c.ffmpeg.avi" "" ffmpeg -v error -y -framerate 8 \
            -i "$scratch/$c/%04d.bmp" -c:v rawvideo "$scratch/$c.ffmpeg.avi"
        row "$c" ffmpeg "$wall" "$peak" "$size" "$cat_wall"
    fi

    # The targets.
    limit_kib=$(((3 * frame_bytes + 32 * 1048576) / 1024))
    verdict="peak below 3 frames + 32 MiB: $([ "$fw_peak" -lt "$limit_kib" ] && echo yes || echo NO)"
    if [ "$c" = c ]; then
        verdict="$verdict; under 1 s: $(awk "BEGIN{print ($fw_wall < 1) ? \"yes\" : \"NO\"}")"
        verdict="$verdict; under 80 MB: $([ "$fw_peak" -lt $((80 * 1000000 / 1024)) ] && echo yes || echo NO)"
    else
        verdict="$verdict; within 1.1x of cat: $(awk "BEGIN{print ($fw_wall <= 1.1 * $cat_wall) ? \"yes\" : \"NO\"}")"
    fi
    echo "     -> $verdict"
done

echo
echo "Reading every output:"
"$probe" "${outputs[@]}"
if [ "$have_ffprobe" = 1 ]; then
    for f in "${outputs[@]}"; do
        ffprobe -v error -show_entries stream=nb_frames,nb_read_packets -count_packets "$f"
    done
else
    echo "(ffprobe is not installed; fw-bench-probe reads the files with libavformat instead)"
fi
[ "$have_ffmpeg" = 1 ] || echo "(ffmpeg is not installed; its column is left out)"
