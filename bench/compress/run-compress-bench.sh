#!/usr/bin/env bash
# The compressed build against the reference: 300 (and, to see whether memory grows with the
# number of frames, 100) frames of 640 x 480, 24-bit, at 8 frames per second, through MS Video
# 1 and through Motion JPEG at the program's presets. "ours" is flickwright-build -c; "ref" is
# bench_compress reference, the same libavcodec encoder at the same settings fed the same
# frames as the ffmpeg tool would run it (ffmpeg itself is not installed here; where it is,
# its own run is added). Prints the best wall time of RUNS runs, frames per second, the peak
# resident memory, the file size and the ratio ref / ours (above 1: ours is faster), then
# decodes every output with libavcodec.
#
#   bench/compress/run-compress-bench.sh [BUILD_DIR]   (default build-bench)
#   RUNS=5 FW_BENCH_DIR=/somewhere bench/compress/run-compress-bench.sh
# BUILD_DIR needs -DFW_BUILD_BENCH=ON with add_subdirectory(compress) in bench/CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
runs=${RUNS:-3}
tool=$PWD/$build/bench/compress/bench_compress
measure=$PWD/$build/bench/fw-bench-measure
fw=$PWD/$build/src/cli/flickwright-build
for t in "$tool" "$measure" "$fw"; do
    if [ ! -x "$t" ]; then
        echo "missing $t: configure $build with -DFW_BUILD_BENCH=ON (and bench/compress hooked in)" >&2
        exit 2
    fi
done
if [ -n "${FW_BENCH_DIR:-}" ]; then
    scratch=$FW_BENCH_DIR
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/fw-cbench-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
fi
have_ffmpeg=0
command -v ffmpeg >/dev/null && have_ffmpeg=1

for n in 100 300; do
    mkdir -p "$scratch/f$n"
    [ -f "$scratch/f$n/$(printf %04d $n).bmp" ] || "$tool" frames "$scratch/f$n" $n 640 480
    cat "$scratch/f$n"/*.bmp >/dev/null # into the page cache
done

measure_best() { # output command...: sets wall (best), peak (largest, KiB), size
    local out=$1
    shift
    wall=""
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
        if [ -z "$wall" ] || awk "BEGIN{exit !($w < $wall)}"; then wall=$w; fi
        [ "$p" -gt "$peak" ] && peak=$p
    done
    size=$(stat -c %s "$out")
}

row() { # codec frames tool wall peak size ratio
    printf "%-5s %6s %-6s %8s %8s %9s %11s %7s\n" "$1" "$2" "$3" "$4" \
        "$(awk "BEGIN{printf \"%.1f\", $2 / $4}")" "$(awk "BEGIN{printf \"%.1f\", $5 / 1024}")" \
        "$6" "$7"
}

echo "compressed build, best of $runs runs, 640 x 480 x 24-bit frames in $scratch"
printf "%-5s %6s %-6s %8s %8s %9s %11s %7s\n" codec frames tool "wall s" "fps" "peak MiB" \
    "file bytes" "ref/ours"
outputs=()
for codec in MSVC MJPG; do
    for n in 100 300; do
        files=("$scratch/f$n"/*.bmp)
        ours=$scratch/ours-$codec-$n.avi
        ref=$scratch/ref-$codec-$n.avi
        measure_best "$ref" "$tool" reference $codec 8 "$scratch/f$n/%04d.bmp" "$ref"
        ref_wall=$wall
        ref_peak=$peak
        ref_size=$size
        measure_best "$ours" "$fw" -q -r 8 -c $codec -o "$ours" "${files[@]}"
        row $codec $n ours "$wall" "$peak" "$size" "$(awk "BEGIN{printf \"%.2f\", $ref_wall / $wall}")"
        row $codec $n ref "$ref_wall" "$ref_peak" "$ref_size" ""
        outputs+=("$ours" "$ref")
        if [ "$have_ffmpeg" = 1 ]; then
            settings=(-c:v msvideo1 -keyint_min 6)
            [ $codec = MJPG ] && settings=(-c:v mjpeg -q:v 12 -pix_fmt yuvj420p)
            measure_best "$scratch/ffmpeg-$codec-$n.avi" ffmpeg -v error -y -framerate 8 \
                -i "$scratch/f$n/%04d.bmp" "${settings[@]}" "$scratch/ffmpeg-$codec-$n.avi"
            row $codec $n ffmpeg "$wall" "$peak" "$size" ""
            outputs+=("$scratch/ffmpeg-$codec-$n.avi")
        fi
    done
done
echo
echo "Decoding every output:"
"$tool" check "${outputs[@]}"
