#!/usr/bin/env bash
# One command for a new user: install the dependencies, build Release, install
# the VST3, LV2 and standalone app for this user, and render the demo riff
# through the installed plug-in.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"
export CCACHE_BASEDIR="$root"

bash "$root/tools/install-deps.sh" build

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCORCHBOX_TESTS=OFF -DSCORCHBOX_BENCHMARKS=OFF
cmake --build "$build" --target ScorchBox_VST3 ScorchBox_LV2 ScorchBox_Standalone scorchbox-render ScorchBox_HostPresets

bash "$root/tools/install-files.sh" "$build"

"$HOME/.local/bin/scorchbox-render" --output "$root/scorchbox-demo.wav"
echo "Demo rendered to $root/scorchbox-demo.wav"
