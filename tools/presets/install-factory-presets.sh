#!/usr/bin/env bash
# Copies the factory presets (Resources/Presets) into the presets folder the
# plug-in uses for the current user, keeping every file that is already there:
# a preset the user changed is never replaced, a factory preset they deleted
# comes back.
#
# The folder is found as the plug-in finds it:
#   1. the documents folder: $SCORCHBOX_DOCUMENTS_DIR when set, else the common
#      documents folder (/opt on Linux), if "Korvinate" can be created and
#      written in it; else the user's documents folder (XDG_DOCUMENTS_DIR of
#      ~/.config/user-dirs.dirs when that folder exists, else ~/Documents);
#   2. the presets folder: presetsPath from the settings file
#      (Korvinate/Settings/Scorch Box.kvs) when it names an absolute path, else
#      Korvinate/Presets/Scorch Box/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source_folder="$root/Resources/Presets"

# True when base/Korvinate exists or can be made, and is writable.
can_hold_maker_folder() {
    local base="$1"
    [ -n "$base" ] || return 1
    mkdir -p "$base/Korvinate" 2>/dev/null || return 1
    [ -d "$base/Korvinate" ] && [ -w "$base/Korvinate" ]
}

user_documents_folder() {
    local dirs="$HOME/.config/user-dirs.dirs" line folder
    if [ -f "$dirs" ]; then
        while IFS= read -r line; do
            line="${line#"${line%%[![:space:]]*}"}"
            case "$line" in
                XDG_DOCUMENTS_DIR*)
                    folder="${line#*=}"
                    folder="${folder//\$HOME/$HOME}"
                    folder="${folder#\"}"
                    folder="${folder%\"}"
                    if [ -d "$folder" ]; then
                        echo "$folder"
                        return
                    fi
                    ;;
            esac
        done <"$dirs"
    fi
    echo "$HOME/Documents"
}

if [ -n "${SCORCHBOX_DOCUMENTS_DIR:-}" ]; then
    common="$(realpath -m -- "$SCORCHBOX_DOCUMENTS_DIR")"
else
    common=/opt
fi

if can_hold_maker_folder "$common"; then
    base="$common"
else
    base="$(user_documents_folder)"
    if ! can_hold_maker_folder "$base"; then
        echo "install-factory-presets.sh: cannot write Korvinate in $common or $base" >&2
        exit 1
    fi
fi

presets="$base/Korvinate/Presets/Scorch Box"
settings="$base/Korvinate/Settings/Scorch Box.kvs"

# A presets folder chosen in the plug-in's settings window wins.
if [ -f "$settings" ] && command -v python3 >/dev/null; then
    chosen="$(python3 - "$settings" <<'EOF' || true
import os, sys
import xml.etree.ElementTree as ElementTree

try:
    root = ElementTree.parse(sys.argv[1]).getroot()
except (ElementTree.ParseError, OSError):
    sys.exit(0)
path = root.get("presetsPath", "")
if root.tag == "KRVPLG_1833452621_Plugin_Settings" and root.get("pluginName") == "Scorch Box":
    if path.startswith("/") or path == "~" or path.startswith("~/"):
        print(os.path.expanduser(path))
EOF
)"
    if [ -n "$chosen" ]; then presets="${chosen%/}"; fi
fi

mkdir -p "$presets"
installed=0
kept=0
while IFS= read -r -d '' file; do
    relative="${file#"$source_folder"/}"
    target="$presets/$relative"
    if [ -e "$target" ]; then
        kept=$((kept + 1))
        continue
    fi
    mkdir -p "$(dirname "$target")"
    cp -- "$file" "$target"
    installed=$((installed + 1))
done < <(find "$source_folder" -type f -name '*.kvp' -print0 | sort -z)

echo "Factory presets in $presets: $installed installed, $kept already there and kept"
