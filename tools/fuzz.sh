#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang, libFuzzer, ASan and UBSan) in
# their own build folder and runs each for a bounded time on the committed
# starting corpus, all side by side. Exits non-zero when a target crashes,
# hangs, trips a sanitizer or fails one of its checks; the input that did it is
# left in build-fuzz/fuzz-runs/TARGET.
#
#   tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 60; TARGET is state, preset or settings (all
# three by default). SCORCHBOX_FUZZ_BUILD names the build folder (default
# build-fuzz); SCORCHBOX_FUZZ_JOBS the build's parallel jobs (default nproc).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SCORCHBOX_FUZZ_BUILD:-$root/build-fuzz}"
jobs="${SCORCHBOX_FUZZ_JOBS:-$(nproc)}"
seconds="${1:-60}"
# A fixed start of libFuzzer's random generator makes a run repeatable (the
# same mutations in the same order); SCORCHBOX_FUZZ_RANDOM_START=0 lets
# libFuzzer pick one.
randomStart="${SCORCHBOX_FUZZ_RANDOM_START:-1}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then targets=(state preset settings); fi
export CCACHE_BASEDIR="$root"

for target in "${targets[@]}"; do
    case "$target" in
        state | preset | settings) ;;
        *) echo "fuzz.sh: unknown target '$target' (state, preset or settings)" >&2; exit 2 ;;
    esac
done

started=$SECONDS
# -O1 throughout: the shared code compiles JUCE, and the fuzz CMake file keeps
# the modules the inputs never reach unoptimised and uninstrumented. Every
# processor the targets create starts a news download; the build's service is
# a closed loopback port, so none of them reaches the network.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" \
    -DSCORCHBOX_SANITIZE=address,undefined \
    -DSCORCHBOX_FUZZ=ON \
    -DSCORCHBOX_TESTS=ON \
    -DSCORCHBOX_BENCHMARKS=OFF \
    -DSCORCHBOX_NEWS_URL=http://127.0.0.1:9/api/v1/items >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/scorchbox_fuzz_}"
echo "fuzz.sh: built in $((SECONDS - started)) s"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# The sandboxes the targets write into live on a RAM disk where there is one:
# the plug-in syncs every file it writes, which is slow on a real disk.
# A target that crashes leaves its sandbox behind; the whole scratch folder
# goes when the script ends.
mkdir -p "$build/fuzz-runs"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch_base="$(mktemp -d /dev/shm/scorchbox-fuzz-runs.XXXXXX)"
else
    scratch_base="$(mktemp -d "$build/fuzz-runs/scratch.XXXXXX")"
fi
trap 'rm -rf "$scratch_base"' EXIT

# The targets run side by side, each for the given time.
declare -A pids
for target in "${targets[@]}"; do
    run="$build/fuzz-runs/$target"
    rm -rf "$run"
    mkdir -p "$run/corpus"
    # New inputs go to the run's own corpus; the committed inputs are read only.
    (cd "$run" && TMPDIR="$scratch_base" exec "$build/tests/fuzz/scorchbox_fuzz_$target" \
        -max_total_time="$seconds" -seed="$randomStart" -timeout=10 -max_len=4096 -rss_limit_mb=2048 \
        -dict="$root/tests/fuzz/storage.dict" -print_final_stats=1 \
        -artifact_prefix="$run/" "$run/corpus" "$root/tests/fuzz/corpus/$target" \
        >"$run/log.txt" 2>&1) &
    pids[$target]=$!
done
echo "fuzz.sh: running ${targets[*]} for $seconds s"

status=0
passed=0
failed=0
for target in "${targets[@]}"; do
    run="$build/fuzz-runs/$target"
    if ! wait "${pids[$target]}"; then
        status=1
        failed=$((failed + 1))
        echo "fuzz.sh: $target FAILED; the input is in $run (crash-*, timeout-* or oom-*), the log in $run/log.txt:" >&2
        grep -E "ERROR|SUMMARY|runtime error|check failed|Test unit written" "$run/log.txt" >&2 || tail -30 "$run/log.txt" >&2
        continue
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log.txt" | tail -1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run/log.txt" | tail -1)"
    coverage="$(grep -o 'cov: [0-9]*' "$run/log.txt" | tail -1 || true)"
    passed=$((passed + 1))
    echo "fuzz.sh: $target passed: $runs inputs in $seconds s ($rate/s, $coverage)"
done

echo "fuzz.sh: finished in $((SECONDS - started)) s"
echo "fuzz: $passed passed, $failed failed"
exit $status
