#!/usr/bin/env bash
# 300 frames of 640 x 480 into MP4 (H.264) and GIF, by flickwright-build and by the ffmpeg
# command a user would type for the same result (image2 input; -crf matched to our quality;
# palettegen/paletteuse for GIF). Prints the wall time, the output size and the quality of
# each against the frames (PSNR and SSIM from ffmpeg's filters).
#
#   bench/movies/run-movies.sh [BUILD_DIR]     (default build; relative to the checkout or absolute)
#   ONLY=GIF bench/movies/run-movies.sh ...    (only the rows whose name has GIF in it)
#   taskset -c 0,1 bench/movies/run-movies.sh  (both programs on two cores)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
[[ $build == /* ]] || build=$PWD/$build
fw=$build/src/cli/flickwright-build
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fw-movies-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# Moving test pictures: gradients, text and a sweeping hand.
ffmpeg -v error -f lavfi -i testsrc2=size=640x480:rate=30 -frames:v 300 -pix_fmt bgr24 %04d.bmp
ls ./*.bmp >frames.lst

run() {  # name output command...
    local name=$1 out=$2
    shift 2
    [[ $name == *"${ONLY:-}"* ]] || return 0
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    local quality
    quality=$(ffmpeg -i "$out" -framerate 30 -i %04d.bmp -lavfi \
        "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a]split[a1][a2];[b]split[b1][b2];[a1][b1]psnr;[a2][b2]ssim" \
        -f null - 2>&1 | grep -oE "(PSNR|SSIM).*(average|All):[0-9.]+" | sed -E 's/.*(average|All):/\1 /' | tr '\n' ' ')
    printf '%-34s %7.2f s %10d bytes  %s\n' "$name" "$(echo "$end - $start" | bc)" \
        "$(stat -c %s "$out")" "$quality"
}

# Quality 6500 is a rate factor of 51 - 51 * 0.65 = 17.85 for x264.
run "flickwright MP4 (H.264, q 6500)" ours.mp4 "$fw" -q -r 30 -o ours.mp4 -c H264 --quality 6500 --keyframes 0 frames.lst
run "ffmpeg MP4 (libx264 -crf 17.85)" theirs.mp4 ffmpeg -y -framerate 30 -i %04d.bmp -c:v libx264 -crf 17.85 -pix_fmt yuv420p theirs.mp4
run "flickwright GIF (movie palette)" oursm.gif "$fw" -q -r 30 -o oursm.gif -c GIFM frames.lst
run "ffmpeg GIF (palettegen/paletteuse)" theirs.gif ffmpeg -y -framerate 30 -i %04d.bmp -lavfi "split[a][b];[a]palettegen[p];[b][p]paletteuse" theirs.gif
run "flickwright GIF (frame palettes)" oursf.gif "$fw" -q -r 30 -o oursf.gif -c GIFF frames.lst
run "ffmpeg GIF (per-frame palettes)" theirsf.gif ffmpeg -y -framerate 30 -i %04d.bmp -lavfi "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1" theirsf.gif
