#!/usr/bin/env bash
# tools/install-files.sh and tools/uninstall.sh in a scratch home folder:
# everything lands where the README says, a PATH without ~/.local/bin gets a
# warning, and the uninstall removes exactly what was installed while the
# user's presets and settings stay.
#   install-and-uninstall.sh SOURCE_DIR BUILD_DIR [CONFIG]
set -uo pipefail
source_dir="$1"
build_dir="$2"
config="${3:-Release}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" SCORCHBOX_DOCUMENTS_DIR="$scratch/documents"
mkdir -p "$HOME"
failures=0

fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }

installed=("$HOME/.vst3/Scorch Box.vst3" "$HOME/.lv2/Scorch Box.lv2" "$HOME/.local/bin/scorch-box"
           "$HOME/.local/bin/scorchbox-render")
presets="$SCORCHBOX_DOCUMENTS_DIR/Korvinate/Presets/Scorch Box"
settings="$SCORCHBOX_DOCUMENTS_DIR/Korvinate/Settings/Scorch Box.kvs"

# 1. Installed with a PATH that lacks ~/.local/bin: a warning that says how to add it.
if ! PATH=/usr/bin:/bin bash "$source_dir/tools/install-files.sh" "$build_dir" "$config" >"$scratch/install.out" 2>&1; then
    cat "$scratch/install.out"
    fail "install-files.sh failed"
fi
for path in "${installed[@]}"; do
    [ -e "$path" ] && ok "installed $path" || fail "not installed: $path"
done
grep -q "warning: $HOME/.local/bin is not on your PATH" "$scratch/install.out" && ok "PATH warning" ||
    { cat "$scratch/install.out"; fail "no PATH warning"; }
[ -f "$presets/00 - INIT/00 - INIT.kvp" ] || [ -n "$(find "$presets" -name '00 - INIT.kvp')" ] &&
    ok "factory presets installed" || fail "no factory presets in $presets"

# 2. With ~/.local/bin on PATH: no warning, the commands are found by name.
PATH="$HOME/.local/bin:/usr/bin:/bin" bash "$source_dir/tools/install-files.sh" "$build_dir" "$config" >"$scratch/again.out" 2>&1
grep -q "not on your PATH" "$scratch/again.out" && fail "PATH warning although ~/.local/bin is on PATH" ||
    ok "no PATH warning when it is on PATH"
PATH="$HOME/.local/bin:/usr/bin:/bin" scorchbox-render --version | grep -q "^scorchbox-render " &&
    ok "scorchbox-render found by name" || fail "scorchbox-render not found by name"

# 3. The user's own things next to the installed ones.
mkdir -p "$presets/Mine" "$(dirname "$settings")" "$HOME/.vst3/Other.vst3" "$HOME/.local/bin"
echo '<Scorchbox_Preset presetName="Mine"/>' >"$presets/Mine/Mine.kvp"
echo '<KRVPLG_1833452621_Plugin_Settings/>' >"$settings"
echo '#!/bin/sh' >"$HOME/.local/bin/other-tool"
preset_count="$(find "$presets" -name '*.kvp' | wc -l)"

if ! bash "$source_dir/tools/uninstall.sh" >"$scratch/uninstall.out" 2>&1; then
    cat "$scratch/uninstall.out"
    fail "uninstall.sh failed"
fi
for path in "${installed[@]}"; do
    [ -e "$path" ] && fail "still there after uninstalling: $path" || ok "removed $path"
done
for path in "$presets/Mine/Mine.kvp" "$settings" "$HOME/.vst3/Other.vst3" "$HOME/.local/bin/other-tool"; do
    [ -e "$path" ] && ok "kept $path" || fail "uninstall removed $path"
done
[ "$(find "$presets" -name '*.kvp' | wc -l)" -eq "$preset_count" ] && ok "every preset kept" ||
    fail "presets removed by the uninstall"

# 4. A second uninstall has nothing to do and says so.
bash "$source_dir/tools/uninstall.sh" >"$scratch/twice.out" 2>&1 && grep -q "nothing to remove" "$scratch/twice.out" &&
    ok "second uninstall: nothing to remove" || { cat "$scratch/twice.out"; fail "second uninstall"; }

[ "$failures" -eq 0 ]
