#!/usr/bin/env bash
# The kinds whose frames encode on workers, against the command line a user would type for the
# same result, on all cores and pinned to two (taskset -c 0,1); each pair of commands is run
# RUNS times in turn (ours, theirs, ours, ...), and the table gives the median wall time, the
# largest peak resident memory (GNU time's maximum resident set), the bytes and, for MP4, the
# PSNR of each against the frames: RGB, each movie converted back by its own colour tags (ours
# are BT.709, ffmpeg's untagged BT.601), and the luma against the frames' own luma in each
# program's matrix, converted with exact rounding (what the encoder was to keep).
#
#   webp  24 frames of 4032 x 3024 (testsrc2, PNG) into lossless WebP; against img2webp
#         -lossless, our build at --jobs 1 (the one thread of before) and, when BEFORE names an
#         older flickwright-build, that one
#   webphd  the same with 24 frames of 1920 x 1080
#   apng  300 frames of 640 x 480 (testsrc2, 24-bit BMP) into APNG; against ffmpeg -f apng
#   mp4   300 frames of 640 x 480 of ffmpeg's mandelbrot into MP4 (H.264) at the same rate
#         factor; against ffmpeg -c:v libx264 -crf as typed (-pix_fmt yuv420p: the same result)
#   gif   300 frames of 640 x 480 (testsrc2) into GIF with a palette per frame, all cores
#         against --jobs 1 and the ffmpeg command line of the same palettes
#
#   bench/movies/run-speed-bench.sh [BUILD_DIR]   (default build-bench)
#   RUNS=5 CASES="webp mp4" BEFORE=/path/to/old/flickwright-build bench/movies/run-speed-bench.sh
# Installs Debian's ffmpeg and webp tools when they are missing (through sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
runs=${RUNS:-3}
cases=${CASES:-webp webphd apng mp4 gif}
need=()
command -v ffmpeg >/dev/null || need+=(ffmpeg)
command -v img2webp >/dev/null || need+=(webp)
if [ ${#need[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi
if [ ! -x "$build/src/cli/flickwright-build" ]; then
    scripts/build.sh "$build" -DFW_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
fi
fw=$PWD/$build/src/cli/flickwright-build
scratch=${FW_BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/fw-speed-XXXXXX")}
mkdir -p "$scratch"
[ -n "${FW_BENCH_DIR:-}" ] || trap 'rm -rf "$scratch"' EXIT

make_frames() { # dir count size source extension
    mkdir -p "$scratch/$1"
    [ -f "$scratch/$1/$(printf %04d "$2").$5" ] ||
        ffmpeg -v error -f lavfi -i "$4=size=$3:rate=8" -frames:v "$2" \
            $([ "$5" = bmp ] && echo -pix_fmt bgr24) "$scratch/$1/%04d.$5"
    cat "$scratch/$1"/*."$5" >/dev/null # into the page cache
}

# One run of a command: "wall_s peak_kib" (GNU time), the output removed first.
once() { # output command...
    local out=$1
    shift
    rm -f "$out"
    /usr/bin/time -f "%e %M" -o "$scratch/time.txt" "$@" >/dev/null 2>"$scratch/err.txt" || {
        echo "failed: $*" >&2
        cat "$scratch/err.txt" >&2
        exit 1
    }
    cat "$scratch/time.txt"
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Runs the commands (each "output|command ...") RUNS times in turn; prints a row for each.
in_turn() { # case cores output|command...
    local name=$1 cores=$2
    shift 2
    local prefix=()
    [ "$cores" = 2 ] && prefix=(taskset -c 0,1)
    local n=$#
    local -a walls peaks
    for ((i = 0; i < n; i++)); do walls[i]=""; peaks[i]=0; done
    for _ in $(seq "$runs"); do
        local i=0
        for pair in "$@"; do
            local out=${pair%%|*} cmd=${pair#*|}
            # shellcheck disable=SC2086
            read -r w p < <(once "$out" "${prefix[@]}" $cmd)
            walls[i]+="$w "
            [ "$p" -gt "${peaks[i]}" ] && peaks[i]=$p
            i=$((i + 1))
        done
    done
    local i=0
    for pair in "$@"; do
        local out=${pair%%|*} cmd=${pair#*|}
        local tool=${cmd%% *}
        tool=${tool##*/}
        [ "$cmd" != "${cmd/--jobs 1/}" ] && tool="$tool --jobs 1"
        [ -n "${BEFORE:-}" ] && [ "${cmd%% *}" = "$BEFORE" ] && tool="before"
        printf "%-5s %-4s %-26s %8s s %8.1f MiB %11d B  %s\n" "$name" "$cores" "$tool" \
            "$(tr ' ' '\n' <<<"${walls[i]}" | grep . | median)" \
            "$(awk "BEGIN{print ${peaks[i]} / 1024}")" "$(stat -c %s "$out")" \
            "$(extra "$name" "$out")"
        i=$((i + 1))
    done
}

extra() { # case output: what the row adds (PSNR for MP4, a check of the others)
    case $1 in
    mp4)
        local rgb luma reference=$scratch/luma601.yuv
        [ "$(ffprobe -v error -select_streams v -show_entries stream=color_space -of csv=p=0 "$2")" = bt709 ] &&
            reference=$scratch/luma709.yuv
        rgb=$(ffmpeg -nostats -i "$2" -framerate 30 -i "$scratch/mp4/%04d.png" -lavfi \
            "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
            sed -nE 's/.*PSNR .*average:([0-9.inf]+).*/\1/p')
        luma=$(ffmpeg -nostats -i "$2" -f rawvideo -pix_fmt yuv420p -s 640x480 -r 30 -i "$reference" \
            -lavfi "[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]psnr" -f null - 2>&1 |
            sed -nE 's/.*PSNR y:([0-9.]+) u:([0-9.]+) v:([0-9.]+).*/\1 (chroma \2 \3)/p')
        echo "RGB PSNR $rgb dB, luma $luma dB"
        ;;
    webp) webpmux -info "$2" | sed -nE 's/Number of frames: (.*)/\1 frames/p' ;;
    *) ;;
    esac
}

echo "load average now: $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs in turn"
for c in $cases; do
    for cores in all 2; do
        case $c in
        webp | webphd)
            size=4032x3024
            [ "$c" = webphd ] && size=1920x1080
            make_frames "$c" 24 "$size" testsrc2 png
            ls "$scratch/$c"/*.png >"$scratch/webp.lst"
            pairs=("$scratch/ours.webp|$fw -q -r 8 -o $scratch/ours.webp $scratch/webp.lst"
                "$scratch/one.webp|$fw -q -r 8 --jobs 1 -o $scratch/one.webp $scratch/webp.lst"
                "$scratch/img2webp.webp|img2webp -lossless -d 125 -o $scratch/img2webp.webp $(echo "$scratch/$c"/*.png)")
            [ -n "${BEFORE:-}" ] &&
                pairs+=("$scratch/before.webp|$BEFORE -q -r 8 -o $scratch/before.webp $scratch/webp.lst")
            in_turn "$c" "$cores" "${pairs[@]}"
            cmp "$scratch/ours.webp" "$scratch/one.webp" && echo "$c  $cores  all cores and --jobs 1: the same bytes"
            cmp "$scratch/ours.webp" "$scratch/img2webp.webp" && echo "$c  $cores  ours and img2webp: the same bytes"
            ;;
        apng)
            make_frames apng 300 640x480 testsrc2 bmp
            in_turn apng "$cores" \
                "$scratch/ours.apng|$fw -q -r 8 -o $scratch/ours.apng $(echo "$scratch"/apng/*.bmp)" \
                "$scratch/ffmpeg.apng|ffmpeg -v error -y -framerate 8 -i $scratch/apng/%04d.bmp -f apng $scratch/ffmpeg.apng"
            ;;
        mp4)
            make_frames mp4 300 640x480 mandelbrot png
            # The luma each encoder was given to keep, rounded exactly: BT.709 limited (ours),
            # BT.601 limited (ffmpeg's as typed).
            [ -f "$scratch/luma709.yuv" ] || {
                ffmpeg -v error -framerate 30 -i "$scratch/mp4/%04d.png" -vf \
                    scale=out_color_matrix=bt709:out_range=tv:flags=bicubic+accurate_rnd \
                    -pix_fmt yuv420p -f rawvideo "$scratch/luma709.yuv"
                ffmpeg -v error -framerate 30 -i "$scratch/mp4/%04d.png" -vf \
                    scale=flags=bicubic+accurate_rnd -pix_fmt yuv420p -f rawvideo "$scratch/luma601.yuv"
            }
            # Quality 6500 is a rate factor of 51 - 51 * 0.65 = 17.85.
            pairs=("$scratch/ours.mp4|$fw -q -r 30 -c H264 --quality 6500 -o $scratch/ours.mp4 $(echo "$scratch"/mp4/*.png)"
                "$scratch/ffmpeg.mp4|ffmpeg -v error -y -framerate 30 -i $scratch/mp4/%04d.png -c:v libx264 -crf 17.85 -pix_fmt yuv420p $scratch/ffmpeg.mp4")
            [ -n "${BEFORE:-}" ] &&
                pairs+=("$scratch/before.mp4|$BEFORE -q -r 30 -c H264 --quality 6500 -o $scratch/before.mp4 $(echo "$scratch"/mp4/*.png)")
            in_turn mp4 "$cores" "${pairs[@]}"
            ;;
        gif)
            make_frames gif 300 640x480 testsrc2 bmp
            pairs=("$scratch/ours.gif|$fw -q -r 8 -c GIFF -o $scratch/ours.gif $(echo "$scratch"/gif/*.bmp)"
                "$scratch/one.gif|$fw -q -r 8 -c GIFF --jobs 1 -o $scratch/one.gif $(echo "$scratch"/gif/*.bmp)"
                "$scratch/ffmpeg.gif|ffmpeg -v error -y -framerate 8 -i $scratch/gif/%04d.bmp -lavfi split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1 $scratch/ffmpeg.gif")
            [ -n "${BEFORE:-}" ] &&
                pairs+=("$scratch/before.gif|$BEFORE -q -r 8 -c GIFF -o $scratch/before.gif $(echo "$scratch"/gif/*.bmp)")
            in_turn gif "$cores" "${pairs[@]}"
            cmp "$scratch/ours.gif" "$scratch/one.gif" && echo "gif  $cores  all cores and --jobs 1: the same bytes"
            ;;
        esac
    done
done
