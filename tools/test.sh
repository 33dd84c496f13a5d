#!/usr/bin/env bash
# Builds everything (Release, with tests and benchmarks) and runs every test,
# then fuzzes the state, preset and settings readers for a bounded time, runs
# the tests again under AddressSanitizer + UndefinedBehaviorSanitizer,
# ThreadSanitizer and valgrind, renders through the VST3 in Ardour, and
# builds, installs, uses and removes the Debian package.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
jobs="$(nproc)"
# The test packages come on top of the build packages of the install command.
bash "$root/tools/install-deps.sh" test
# Lets ccache reuse objects across clones of the repository in other folders.
export CCACHE_BASEDIR="$root"
# The LV2 build step instantiates the plug-in, which reads and writes its
# settings: keep that away from the machine's real documents folder.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export SCORCHBOX_DOCUMENTS_DIR="$scratch/documents"

# Every plug-in instance starts a news download (the LV2 build step, the host
# tests, the tools and benchmarks): the test build's news service is a closed
# port on this machine, and the news tests bring their own local service.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCORCHBOX_TESTS=ON -DSCORCHBOX_BENCHMARKS=ON \
    -DSCORCHBOX_NEWS_URL=http://127.0.0.1:9/api/v1/items
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900
bash "$root/tools/fuzz.sh" 60
bash "$root/tools/sanitize.sh" all
bash "$root/tools/daw/ardour-check.sh" "$build"
# Last, as it installs and removes the Debian package on this machine. Its
# build has the test build's news address (and so shares its objects).
SCORCHBOX_DEB_CMAKE_ARGS="-DSCORCHBOX_NEWS_URL=http://127.0.0.1:9/api/v1/items" \
    bash "$root/tools/package/check-deb.sh"
