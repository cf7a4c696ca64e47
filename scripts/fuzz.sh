#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, makes their seed files, and runs each target (or the
# ones named) for a given time, all at once, sharing the cores between them.
#   scripts/fuzz.sh [-t seconds] [-j workers] [-b build-dir] [-o out-dir] [target ...]
#     -t  seconds per target (default 600)
#     -j  worker processes in all, and build jobs (default: the number of cores)
#     -b  build folder (default build-fuzz)
#     -o  output folder (default fuzz-out); runs at the same time need folders of their own
#   targets: preview dibdecoder tdib intlist filelist player image project concat cli animation
#   sound (default: all)
# Everything it keeps is under the output folder (git-ignored): corpus/<target>/ grows from run
# to run, seeds/ is made anew, logs/<target>.log, and artifacts/<target>/ holds each crashing,
# leaking, slow or memory-hungry input. A finding does not stop the run; the summary lists them.
# The small corpus kept in fuzz/corpus/<target>/ seeds every run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
workers=$(nproc)
build=build-fuzz
out=fuzz-out
all=(preview dibdecoder tdib intlist filelist player image project concat cli animation sound)
while getopts "t:j:b:o:h" opt; do
    case $opt in
    t) seconds=$OPTARG ;;
    j) workers=$OPTARG ;;
    b) build=$OPTARG ;;
    o) out=$OPTARG ;;
    *) sed -n '2,15p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
for t in "${targets[@]}"; do
    [[ " ${all[*]} " == *" $t "* ]] || { echo "unknown target: $t (known: ${all[*]})" >&2; exit 2; }
done

command -v clang++ >/dev/null || { echo "clang++ not found (scripts/install-deps.sh)" >&2; exit 1; }
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" "${gen[@]}" -DFW_BUILD_FUZZ=ON -DFW_BUILD_TESTS=OFF
fi
cmake --build "$build" --target fw_fuzz -j "$workers"

suite=tests/data/bmpsuite
rm -rf "$out/seeds"
# The HEIC seeds come from x265, which loses a few blocks of its own (scripts/lsan.supp).
LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 \
    "$build/fuzz/fw_fuzz_seeds" "$out/seeds"

# Seeds, input size limit and dictionary of each target.
seeds_of() {
    [ -d "fuzz/corpus/$1" ] && echo "fuzz/corpus/$1"
    case $1 in
    preview | dibdecoder | tdib)
        for g in g q b x; do [ -d "$suite/$g" ] && echo "$suite/$g"; done ;;
    image)
        echo "$out/seeds/image"
        for g in g q b x; do [ -d "$suite/$g" ] && echo "$suite/$g"; done ;;
    animation) ;; # fuzz/corpus/animation alone: animations and movies made by the program
    *) echo "$out/seeds/$1" ;;
    esac
}
options_of() {
    case $1 in
    preview | dibdecoder | tdib) echo "-max_len=65536 -dict=fuzz/dict/bmp.dict" ;;
    intlist) echo "-max_len=40000 -dict=fuzz/dict/intlist.dict" ;;
    filelist) echo "-max_len=16384 -dict=fuzz/dict/filelist.dict" ;;
    player) echo "-max_len=16384 -dict=fuzz/dict/player.dict" ;;
    image) echo "-max_len=65536 -dict=fuzz/dict/image.dict" ;;
    project) echo "-max_len=65536 -dict=fuzz/dict/project.dict" ;;
    concat) echo "-max_len=65536 -dict=fuzz/dict/concat.dict" ;;
    cli) echo "-max_len=65536 -dict=fuzz/dict/cli.dict" ;;
    animation) echo "-max_len=65536 -dict=fuzz/dict/animation.dict" ;;
    sound) echo "-max_len=65536 -dict=fuzz/dict/sound.dict" ;;
    esac
}

# Findings already known and routed, kept in tests/fuzz/cases/<target>/open/, are suppressed
# here so that they do not hide new ones; see fuzz/README.md.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/open-findings.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

per=$((workers / ${#targets[@]}))
[ "$per" -lt 1 ] && per=1
echo "fuzzing ${targets[*]} for ${seconds}s each, $per worker(s) each"
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$out/corpus/$t" "$out/artifacts/$t" "$out/logs"
    # shellcheck disable=SC2046
    "$build/fuzz/fuzz_$t" -fork="$per" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
        -max_total_time="$seconds" -timeout=25 -report_slow_units=25 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$t/" $(options_of "$t") \
        "$out/corpus/$t" $(seeds_of "$t") >"$out/logs/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done

printf '\n%-11s %12s %7s %8s %7s %9s\n' target runs cov ft corpus findings
for t in "${targets[@]}"; do
    # The last progress line of the fork driver: "#runs: cov: N ft: N corp: N ..."
    line=$(grep -E '^#[0-9]+: cov:' "$out/logs/$t.log" | tail -1 || true)
    runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$line")
    cov=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$line")
    ft=$(sed -E 's/.* ft: ([0-9]+).*/\1/' <<<"$line")
    corp=$(sed -E 's/.* corp: ([0-9]+).*/\1/' <<<"$line")
    found=$(find "$out/artifacts/$t" -type f | wc -l)
    printf '%-11s %12s %7s %8s %7s %9s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
        "$found"
    [ "$found" -gt 0 ] && status=1
done
find "$out/artifacts" -type f -newer "$out/seeds" | sed 's/^/finding: /'
exit $status
