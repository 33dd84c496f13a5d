#!/usr/bin/env bash
# Runs the tests under the sanitizers and valgrind, each in its own build folder:
#
#   tools/sanitize.sh [asan|tsan|valgrind|all]...      (default: all)
#
#   asan      build-asan: AddressSanitizer and UndefinedBehaviorSanitizer
#             (leaks included) on the test programs that drive the plug-in's
#             memory: processor, DSP, state and preset storage, news, host
#             harness and hosted editor, renderer, threads, host stress tests
#             and soak. The GUI-only, numeric, report and script tests stay out, to
#             keep a cold build short (their code runs in the Release suite).
#   tsan      build-tsan: ThreadSanitizer, the processor's cross-thread tests
#             (tests/threads: audio, message, state and news threads at once),
#             the news tests (download thread, store timer, editor) and the
#             host stress tests (the built VST3 and LV2 driven from several
#             threads at once).
#   valgrind  build-conf: a Release build like the one of tools/test.sh (same
#             compiler and flags, so ccache shares the objects); valgrind
#             memcheck on the host harness's create/destroy test (load and
#             unload of the VST3 and LV2 bundles).
#
# Every build uses a news address on 127.0.0.1 that refuses at once, so no
# test leaves the machine. SCORCHBOX_SANITIZE_JOBS sets the parallel jobs
# (default nproc). Exits non-zero on the first failing step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${SCORCHBOX_SANITIZE_JOBS:-$(nproc)}"
modes=("$@")
if [ "${#modes[@]}" -eq 0 ] || [ "${modes[0]}" = all ]; then modes=(asan tsan valgrind); fi
for mode in "${modes[@]}"; do
    case "$mode" in
        asan | tsan | valgrind) ;;
        *) echo "sanitize.sh: unknown mode '$mode' (asan, tsan, valgrind or all)" >&2; exit 2 ;;
    esac
done

export CCACHE_BASEDIR="$root"
# These builds carry debug information, which names the build folder: without
# this, ccache would never reuse their objects in a clone in another folder.
export CCACHE_NOHASHDIR=1
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The LV2 build step instantiates the plug-in, which reads and writes settings.
export SCORCHBOX_DOCUMENTS_DIR="$scratch/documents"
news_url="http://127.0.0.1:9/api/v1/items"

# configure FOLDER BUILD_TYPE SANITIZERS [extra cmake arguments...]; clang unless
# CC and CXX name another compiler.
configure() {
    local folder="$1" type="$2" sanitizers="$3"
    shift 3
    CC="${CC:-clang}" CXX="${CXX:-clang++}" cmake -S "$root" -B "$folder" -G Ninja \
        -DCMAKE_BUILD_TYPE="$type" \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
        -DSCORCHBOX_SANITIZE="$sanitizers" \
        -DSCORCHBOX_NEWS_URL="$news_url" \
        -DSCORCHBOX_TESTS=ON \
        -DSCORCHBOX_BENCHMARKS=OFF "$@" >/dev/null
}

run_asan() {
    local build="$root/build-asan" started=$SECONDS
    configure "$build" RelWithDebInfo address,undefined
    # The plug-in is instantiated at build time (LV2 manifest): no leak report there.
    local targets=(scorchbox_core_tests scorchbox_dsp_tests scorchbox_storage_tests scorchbox_news_tests
        scorchbox_host_tests scorchbox_hosted_editor_tests scorchbox_render_tests scorchbox_render_arguments_tests
        scorchbox_thread_tests scorchbox_stress_tests scorchbox_soak)
    ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "$jobs" --target "${targets[@]}"
    echo "sanitize.sh asan: built in $((SECONDS - started)) s"
    # Plug-in modules stay mapped after a host unloads them (see keep_modules.c).
    # It does not allocate, so it may come before the sanitizer runtime.
    cc -shared -fPIC -o "$build/keep_modules.so" "$root/tools/sanitize/keep_modules.c"
    # The allocation counter of the real-time tests replaces the allocation
    # functions with glibc's own, which cannot run beside AddressSanitizer's.
    LD_PRELOAD="$build/keep_modules.so" \
        ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:verify_asan_link_order=0" \
        LSAN_OPTIONS="suppressions=$root/tools/sanitize/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tools/sanitize/ubsan.supp" \
        ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 \
        -E '^(AllocationCounter|RealtimeSafety)[.]|_NOT_BUILT$|^scorchbox_(documented_commands|install_and_uninstall|standalone_without_display)$|^(editor|tone|report)[.]'

    echo "sanitize.sh asan: done in $((SECONDS - started)) s"
}

run_tsan() {
    local build="$root/build-tsan" started=$SECONDS
    configure "$build" RelWithDebInfo thread
    cmake --build "$build" -j "$jobs" --target scorchbox_thread_tests scorchbox_news_tests scorchbox_stress_tests
    echo "sanitize.sh tsan: built in $((SECONDS - started)) s"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/sanitize/tsan.supp"
    "$build/tests/threads/scorchbox_thread_tests"
    "$build/tests/news/scorchbox_news_tests"
    "$build/tests/stress/scorchbox_stress_tests"
    unset TSAN_OPTIONS
    echo "sanitize.sh tsan: done in $((SECONDS - started)) s"
}

run_valgrind() {
    local build="$root/build-conf" started=$SECONDS
    # The compiler and flags of tools/test.sh, so ccache shares its objects.
    CC=cc CXX=c++ configure "$build" Release ""
    cmake --build "$build" -j "$jobs" --target scorchbox_host_tests
    echo "sanitize.sh valgrind: built in $((SECONDS - started)) s"
    valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
        --show-leak-kinds=definite --num-callers=30 --suppressions="$root/tools/sanitize/valgrind.supp" \
        "$build/tests/host/scorchbox_host_tests" --gtest_filter='*HostConformance.CreateAndDestroyRepeatedly*'
    echo "sanitize.sh valgrind: done in $((SECONDS - started)) s"
}

for mode in "${modes[@]}"; do
    "run_$mode"
done
