#!/usr/bin/env bash
# Puts a Release build's VST3, LV2, standalone app and renderer in place for
# the current user, adds the factory presets that are missing, and warns when
# ~/.local/bin is not on PATH. tools/install.sh builds and then runs this;
# tools/uninstall.sh takes the same files away again.
#
#   tools/install-files.sh BUILD_DIR [CONFIG]
#
# CONFIG is the build type whose artefacts are installed (default Release).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: install-files.sh BUILD_DIR [CONFIG]}"
artefacts="$build/Source/ScorchBox_artefacts/${2:-Release}"
bin="$HOME/.local/bin"

mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$bin"
rm -rf "$HOME/.vst3/Scorch Box.vst3" "$HOME/.lv2/Scorch Box.lv2"
cp -R "$artefacts/VST3/Scorch Box.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Scorch Box.lv2" "$HOME/.lv2/"
install -m 755 "$artefacts/Standalone/Scorch Box" "$bin/scorch-box"
install -m 755 "$build/tools/render/scorchbox-render" "$bin/scorchbox-render"

bash "$root/tools/presets/install-factory-presets.sh"

# The factory presets for the hosts' own preset browsers, when the build made
# them. Hosts save the user's VST3 presets into the same folder: the list of
# the files put there lets tools/uninstall.sh take away only these.
host_presets="$build/host-presets"
vst3_presets="$HOME/.vst3/presets/Korvinate/Scorch Box"
if [ -d "$host_presets/lv2/Scorch Box Presets.lv2" ]; then
    rm -rf "$HOME/.lv2/Scorch Box Presets.lv2"
    cp -R "$host_presets/lv2/Scorch Box Presets.lv2" "$HOME/.lv2/"
fi
if [ -d "$host_presets/vst3/Korvinate/Scorch Box" ]; then
    mkdir -p "$vst3_presets"
    (cd "$host_presets/vst3/Korvinate/Scorch Box" && find . -name '*.vstpreset' | sort) > "$vst3_presets/.factory-presets"
    cp -R "$host_presets/vst3/Korvinate/Scorch Box/." "$vst3_presets/"
fi

echo "Installed: ~/.vst3/Scorch Box.vst3, ~/.lv2/Scorch Box.lv2, ~/.local/bin/scorch-box, ~/.local/bin/scorchbox-render"
echo "(tools/uninstall.sh removes them again and keeps your presets and settings)"

case ":${PATH:-}:" in
    *":$bin:"* | *":$bin/:"*) ;;
    *)
        echo "warning: $bin is not on your PATH, so the commands scorch-box and scorchbox-render" >&2
        echo "         are not found by name. Add it, e.g. for bash:" >&2
        echo "             echo 'export PATH=\"\$HOME/.local/bin:\$PATH\"' >> ~/.bashrc" >&2
        echo "         then open a new terminal (Debian's ~/.profile adds it at the next login" >&2
        echo "         once the folder exists)." >&2
        ;;
esac
