#!/usr/bin/env bash
# Quality per byte of every compressor at the program's presets (quality 6500, a key frame
# every 7 frames) against the ffmpeg command line with the same encoder and settings, on
# ffmpeg's testsrc2 pattern (FRAMES frames of 640 x 480, default 300, as 24-bit bitmaps):
# file bytes and PSNR (YUV 4:4:4 against the bitmaps, ffmpeg's psnr filter) for both.
#
#   bench/compress/run-quality-bench.sh [BUILD_DIR]   (default build-bench)
#   FRAMES=60 CODECS="MSVC MJPG" bench/compress/run-quality-bench.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
frames=${FRAMES:-300}
codecs=${CODECS:-MSVC cvid MJPG FMP4 XVID H264 HFYU FFV1 ULRG MPNG}
fw=$PWD/$build/src/cli/flickwright-build
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (apt-get install ffmpeg)" >&2; exit 2; }
[ -x "$fw" ] || scripts/build.sh "$build" -DFW_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fw-qbench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
ffmpeg -v error -f lavfi -i testsrc2=size=640x480:rate=8 -frames:v "$frames" -pix_fmt bgr24 \
    "$scratch/%04d.bmp"

settings() {
    case $1 in
    MSVC) echo "-c:v msvideo1 -keyint_min 6" ;;
    cvid) echo "-c:v cinepak -g 7 -q:v 12" ;;
    MJPG) echo "-c:v mjpeg -q:v 12 -pix_fmt yuvj420p" ;;
    FMP4) echo "-c:v mpeg4 -vtag FMP4 -q:v 12 -g 7 -bf 0 -pix_fmt yuv420p" ;;
    XVID) echo "-c:v libxvid -q:v 12 -g 7 -bf 0 -pix_fmt yuv420p" ;;
    H264) echo "-c:v libx264 -crf 17.85 -g 7 -bf 0 -pix_fmt yuv420p" ;;
    HFYU) echo "-c:v huffyuv -pix_fmt rgb24" ;;
    FFV1) echo "-c:v ffv1 -g 7 -pix_fmt bgr0" ;;
    ULRG) echo "-c:v utvideo -pix_fmt gbrp" ;;
    MPNG) echo "-c:v png -pix_fmt rgb24" ;;
    esac
}
psnr() {
    ffmpeg -nostats -i "$1" -framerate 8 -i "$scratch/%04d.bmp" -lavfi \
        "[0:v]format=yuv444p[a];[1:v]format=yuv444p[b];[a][b]psnr" -f null - 2>&1 |
        sed -nE 's/.*PSNR .*average:([0-9.inf]+).*/\1/p'
}

echo "$frames frames of testsrc2, 640 x 480; PSNR in dB, sizes in bytes (the whole AVI file)"
printf "%-5s %10s %9s %10s %9s %8s\n" codec "ours B" "ours dB" "ffmpeg B" "ff dB" "dB diff"
for c in $codecs; do
    "$fw" -q -r 8 -c "$c" -o "$scratch/ours-$c.avi" "$scratch"/*.bmp
    # shellcheck disable=SC2046
    ffmpeg -v error -y -framerate 8 -i "$scratch/%04d.bmp" $(settings "$c") "$scratch/ff-$c.avi"
    a=$(psnr "$scratch/ours-$c.avi")
    b=$(psnr "$scratch/ff-$c.avi")
    d=$(awk -v a="$a" -v b="$b" 'BEGIN{ if (a == "inf" || b == "inf") print "-"; else printf "%+.3f", a - b }')
    printf "%-5s %10s %9s %10s %9s %8s\n" "$c" "$(stat -c %s "$scratch/ours-$c.avi")" "$a" \
        "$(stat -c %s "$scratch/ff-$c.avi")" "$b" "$d"
done
