#!/usr/bin/env bash
# Removes what tools/install.sh put in place for the current user: the VST3
# and LV2 bundles and the two commands in ~/.local/bin. Presets (factory ones
# included: they may have been edited), settings, the news cache and the
# source folder with its build stay as they are.
#
#   tools/uninstall.sh
set -euo pipefail
bin="$HOME/.local/bin"
removed=0

remove() {
    local path="$1"
    if [ -e "$path" ] || [ -L "$path" ]; then
        rm -rf -- "$path"
        echo "removed $path"
        removed=$((removed + 1))
    fi
}

remove "$HOME/.vst3/Scorch Box.vst3"
remove "$HOME/.lv2/Scorch Box.lv2"
remove "$bin/scorch-box"
remove "$bin/scorchbox-render"
remove "$HOME/.lv2/Scorch Box Presets.lv2"

# The factory .vstpreset files the install listed; presets a host saved
# beside them stay, and so do folders that still hold anything.
vst3_presets="$HOME/.vst3/presets/Korvinate/Scorch Box"
if [ -f "$vst3_presets/.factory-presets" ]; then
    while IFS= read -r preset; do
        [ -n "$preset" ] && remove "$vst3_presets/$preset"
    done < "$vst3_presets/.factory-presets"
    rm -f "$vst3_presets/.factory-presets"
    find "$vst3_presets" -depth -type d -empty -delete 2>/dev/null || true
    rmdir "$HOME/.vst3/presets/Korvinate" "$HOME/.vst3/presets" 2>/dev/null || true
fi

if [ "$removed" -eq 0 ]; then
    echo "Scorch Box is not installed for ${USER:-$(id -un)} (nothing to remove)"
else
    echo "Scorch Box is uninstalled. Your presets and settings are kept in the Korvinate"
    echo "folder of your documents folder (/opt/Korvinate or ~/Documents/Korvinate); delete"
    echo "\"Korvinate/Presets/Scorch Box\" and \"Korvinate/Settings/Scorch Box.kvs\" there to remove them too."
    echo "Rescan plug-ins in your DAW so that it forgets the plug-in."
fi
