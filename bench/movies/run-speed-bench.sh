#!/usr/bin/env bash
# The kinds whose frames encode on workers, against the command line a user would type for the
# same result, on all cores and pinned to two (taskset -c 0,1); each pair of commands is run
# RUNS times in turn (ours, theirs, ours, ...), and the table gives the median wall time, the
# largest peak resident memory (GNU time's maximum resident set), the bytes and, for MP4, the
# PSNR of each against the frames (RGB, each movie converted back by its own colour tags: ours
# are BT.709, ffmpeg's untagged BT.601).
#
#   webp  24 frames of 4032 x 3024 (testsrc2, PNG) into lossless WebP; against img2webp
#         -lossless, our build at --jobs 1 (the one thread of before) and, when BEFORE names an
#         older flickwright-build, that one
#   apng  300 frames of 640 x 480 (testsrc2, 24-bit BMP) into APNG; against ffmpeg -f apng
#   mp4   300 frames of 640 x 480 of ffmpeg's mandelbrot into MP4 (H.264) at the same rate
#         factor; against ffmpeg -c:v libx264 -crf as typed (-pix_fmt yuv420p: the same result)
#   gif   300 frames of 640 x 480 (testsrc2) into GIF with a palette per frame, all cores
#         against --jobs 1
#
#   bench/movies/run-speed-bench.sh [BUILD_DIR]   (default build-bench)
#   RUNS=5 CASES="webp mp4" BEFORE=/path/to/old/flickwright-build bench/movies/run-speed-bench.sh
# Installs Debian's ffmpeg and webp tools when they are missing (through sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
runs=${RUNS:-3}
cases=${CASES:-webp apng mp4 gif}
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
        ffmpeg -nostats -i "$2" -framerate 30 -i "$scratch/mp4/%04d.png" -lavfi \
            "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
            sed -nE 's/.*PSNR .*average:([0-9.inf]+).*/PSNR \1 dB/p'
        ;;
    webp) webpmux -info "$2" | sed -nE 's/Number of frames: (.*)/\1 frames/p' ;;
    *) ;;
    esac
}

echo "load average now: $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs in turn"
for c in $cases; do
    for cores in all 2; do
        case $c in
        webp)
            make_frames webp 24 4032x3024 testsrc2 png
            ls "$scratch"/webp/*.png >"$scratch/webp.lst"
            pairs=("$scratch/ours.webp|$fw -q -r 8 -o $scratch/ours.webp $scratch/webp.lst"
                "$scratch/one.webp|$fw -q -r 8 --jobs 1 -o $scratch/one.webp $scratch/webp.lst"
                "$scratch/img2webp.webp|img2webp -lossless -d 125 -o $scratch/img2webp.webp $(echo "$scratch"/webp/*.png)")
            [ -n "${BEFORE:-}" ] &&
                pairs+=("$scratch/before.webp|$BEFORE -q -r 8 -o $scratch/before.webp $scratch/webp.lst")
            in_turn webp "$cores" "${pairs[@]}"
            cmp "$scratch/ours.webp" "$scratch/one.webp" && echo "webp  $cores  all cores and --jobs 1: the same bytes"
            ;;
        apng)
            make_frames apng 300 640x480 testsrc2 bmp
            in_turn apng "$cores" \
                "$scratch/ours.apng|$fw -q -r 8 -o $scratch/ours.apng $(echo "$scratch"/apng/*.bmp)" \
                "$scratch/ffmpeg.apng|ffmpeg -v error -y -framerate 8 -i $scratch/apng/%04d.bmp -f apng $scratch/ffmpeg.apng"
            ;;
        mp4)
            make_frames mp4 300 640x480 mandelbrot png
            # Quality 6500 is a rate factor of 51 - 51 * 0.65 = 17.85.
            in_turn mp4 "$cores" \
                "$scratch/ours.mp4|$fw -q -r 30 -c H264 --quality 6500 -o $scratch/ours.mp4 $(echo "$scratch"/mp4/*.png)" \
                "$scratch/ffmpeg.mp4|ffmpeg -v error -y -framerate 30 -i $scratch/mp4/%04d.png -c:v libx264 -crf 17.85 -pix_fmt yuv420p $scratch/ffmpeg.mp4"
            ;;
        gif)
            make_frames gif 300 640x480 testsrc2 bmp
            in_turn gif "$cores" \
                "$scratch/ours.gif|$fw -q -r 8 -c GIFF -o $scratch/ours.gif $(echo "$scratch"/gif/*.bmp)" \
                "$scratch/one.gif|$fw -q -r 8 -c GIFF --jobs 1 -o $scratch/one.gif $(echo "$scratch"/gif/*.bmp)"
            ;;
        esac
    done
done
