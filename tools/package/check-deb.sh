#!/usr/bin/env bash
# Install, use and remove the Debian package on this machine (the last CI stage):
#   1. builds scorch-box_<version>_<arch>.deb with build-deb.sh (lintian clean
#      of errors) and lists its files and size;
#   2. installs it with apt-get install ./...deb;
#   3. checks that hosts find the plug-ins in the system paths: Ardour's VST3
#      scanner indexes /usr/lib/vst3/Scorch Box.vst3, lv2ls lists the LV2 and
#      lv2info its factory presets;
#   4. renders the demo with /usr/bin/scorchbox-render (which finds the VST3 in
#      /usr/lib/vst3), and a factory preset from /usr/share/scorch-box; the
#      plug-in's first start copies the factory presets into a scratch user's
#      presets folder and keeps a file the user already had; the man pages,
#      the desktop entry (desktop-file-validate) and the icon are in place;
#   5. removes (purges) the package and checks that no file or folder of it is
#      left behind.
#
# Usage: tools/package/check-deb.sh   (as root, or a user with sudo)
# Refuses to run when scorch-box is already installed, so that it never
# removes an installation it did not make. Prints "package: N passed, M failed"
# last; exits non-zero on any failure.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
lv2_uri="https://korvinate.com/plugins/scorchbox"
package=scorch-box

passed=0
failed=0
pass () { passed=$((passed + 1)); echo "PASS: $*"; }
fail () { failed=$((failed + 1)); echo "FAIL: $*"; }
finish () {
    echo "package: $passed passed, $failed failed"
    [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
    exit $?
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
installed () { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; }

if installed; then
    fail "$package is already installed here; remove it first (this check installs and removes its own build)"
    finish
fi

scratch="$(mktemp -d)"
cleanup () {
    if [ -n "${we_installed:-}" ] && installed; then
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y "$package" > /dev/null 2>&1
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# 1. Build.
if bash "$root/tools/package/build-deb.sh" "$scratch/out" > "$scratch/build.log" 2>&1; then
    pass "package built, lintian without errors"
else
    tail -40 "$scratch/build.log"
    fail "building the package (or lintian errors)"
    finish
fi
deb="$(ls "$scratch"/out/${package}_*.deb)"
grep -E '^(W|I|E):' "$scratch/build.log" | sed 's/^/lintian: /'
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -c "$deb" | awk '{ $1 = $2 = $4 = $5 = ""; sub(/^ +/, ""); print "  " $0 }'

# Names of ours anywhere in the system folders before the installation
# (a user's documents tree in /opt, say): removal must leave exactly these.
ours () {
    find /usr /etc /opt /var/lib -xdev \( -iname '*scorch*box*' -o -iname '*scorchbox*' -o -name 'Korvinate' \) \
        2>/dev/null | sort
}
ours > "$scratch/before.txt"

# 2. Install through apt, as a user would.
we_installed=yes
if $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" > "$scratch/install.log" 2>&1 && installed; then
    pass "apt-get install ./$(basename "$deb")"
else
    tail -20 "$scratch/install.log"
    fail "apt-get install"
    finish
fi
dpkg -L "$package" > "$scratch/files.txt"

# Everything below runs as a fresh user would: a scratch home, and the
# documents folder and factory folder named so nothing reaches /opt.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache"
export SCORCHBOX_DOCUMENTS_DIR="$scratch/documents"
export SCORCHBOX_FACTORY_PRESETS_DIR=/usr/share/scorch-box/presets
mkdir -p "$HOME" "$SCORCHBOX_DOCUMENTS_DIR"
unset VST3_PATH LV2_PATH

# 3. Hosts find the plug-ins in the system paths.
libdir=""
for candidate in /usr/lib/ardour7 /usr/lib/x86_64-linux-gnu/ardour7 /usr/lib/*/ardour7; do
    if [ -x "$candidate/ardour-vst3-scanner" ]; then libdir="$candidate"; break; fi
done
if [ -z "$libdir" ]; then
    fail "Ardour's VST3 scanner not found (apt-get install ardour)"
elif LD_LIBRARY_PATH="$libdir" timeout 120 "$libdir/ardour-vst3-scanner" "/usr/lib/vst3/Scorch Box.vst3" \
    > "$scratch/scan.log" 2>&1 && grep -q "Found Plugin: Scorch Box" "$scratch/scan.log"; then
    pass "Ardour's VST3 scanner indexes /usr/lib/vst3/Scorch Box.vst3"
else
    cat "$scratch/scan.log"
    fail "Ardour's VST3 scanner on /usr/lib/vst3/Scorch Box.vst3"
fi

# Ardour itself, headless: both plug-ins in its list (the VST3 from the
# scanner's cache above, the LV2 from the system LV2 folders), the LV2 with
# the factory presets, and one of them loaded.
if [ -n "$libdir" ] && command -v ardour7-lua > /dev/null; then
    DAW_MODE=presets DAW_DIR="$scratch/session" DAW_NAME=installed DAW_RATE=48000 \
        DAW_PLUGIN_ID=ABCDEF019182FAEB4B72766E6D48444D DAW_LV2_URI="$lv2_uri" DAW_LOAD="Lead/Singing Lead" \
        timeout 120 ardour7-lua "$root/tools/daw/ardour-session.lua" > "$scratch/ardour.out" 2> "$scratch/ardour.log"
    if grep -qx "PLUGIN VST3" "$scratch/ardour.out" && grep -qx "PLUGIN LV2" "$scratch/ardour.out" \
        && [ "$(grep -c $'^PRESET LV2\t[^\t]*/' "$scratch/ardour.out")" -eq "$(find /usr/share/scorch-box/presets -name '*.kvp' | wc -l)" ] \
        && grep -q '^LOADED' "$scratch/ardour.out"; then
        pass "Ardour lists the installed VST3 and LV2, and the LV2's factory presets"
        echo "Ardour lists $(grep -c '^PRESET VST3' "$scratch/ardour.out") presets of the VST3 (.vstpreset files in /usr/share/vst3/presets)"
    else
        cat "$scratch/ardour.out"
        tail -20 "$scratch/ardour.log"
        fail "Ardour's plug-in and preset lists"
    fi
fi

if lv2ls | grep -qx "$lv2_uri"; then
    pass "lv2ls lists $lv2_uri"
else
    fail "lv2ls does not list $lv2_uri"
fi
lv2info "$lv2_uri" > "$scratch/lv2info.txt" 2>&1
# Preset labels are "<Folder>/<Preset>"; the wrapper's own program "Default" is not counted.
presets_listed="$(sed -n '/^\tPresets:/,/^\t[A-Z]/p' "$scratch/lv2info.txt" | grep -c $'^\t \\+[^ ].*/')"
factory_count="$(find /usr/share/scorch-box/presets -name '*.kvp' | wc -l)"
sed -n '/^\tPresets:/,/^\t[A-Z]/p' "$scratch/lv2info.txt" | sed 's/^/lv2info: /'
if [ "$factory_count" -gt 0 ] && [ "$presets_listed" -eq "$factory_count" ]; then
    pass "lv2info lists the $factory_count factory presets"
else
    fail "lv2info lists $presets_listed presets, the package holds $factory_count factory presets"
fi
vstpresets="$(find "/usr/share/vst3/presets/Korvinate/Scorch Box" -name '*.vstpreset' | wc -l)"
if [ "$vstpresets" -eq "$factory_count" ]; then
    pass "$vstpresets .vstpreset files in /usr/share/vst3/presets/Korvinate/Scorch Box"
else
    fail "$vstpresets .vstpreset files for $factory_count factory presets"
fi

# 4. The installed renderer, plug-in and presets at work. A user file with a
# factory preset's name must survive the first start.
user_file="$SCORCHBOX_DOCUMENTS_DIR/Korvinate/Presets/Scorch Box/Lead/Singing Lead.kvp"
mkdir -p "$(dirname "$user_file")"
echo '<?xml version="1.0"?><Scorchbox_Preset presetName="Singing Lead" Gain="0.1"/>' > "$user_file"
cp "$user_file" "$scratch/user-file"
if (cd "$scratch" && timeout 300 /usr/bin/scorchbox-render --output "$scratch/demo.wav") > "$scratch/render.log" 2>&1 \
    && grep -q "Scorch Box.vst3\|Scorch Box 1" "$scratch/render.log" && [ -s "$scratch/demo.wav" ]; then
    pass "/usr/bin/scorchbox-render renders the demo through the installed VST3 ($(stat -c %s "$scratch/demo.wav") bytes)"
else
    cat "$scratch/render.log"
    fail "/usr/bin/scorchbox-render on the demo"
fi
copied="$(find "$SCORCHBOX_DOCUMENTS_DIR/Korvinate/Presets/Scorch Box" -name '*.kvp' | wc -l)"
if [ "$copied" -eq "$factory_count" ] && cmp -s "$user_file" "$scratch/user-file"; then
    pass "first start copied the factory presets into the user's folder and kept the user's own file"
else
    fail "user's presets folder holds $copied presets (expected $factory_count) or the user's file changed"
fi
if timeout 300 /usr/bin/scorchbox-render --preset "/usr/share/scorch-box/presets/Hi Gain/Modern Chug.kvp" \
    --output "$scratch/preset.wav" > "$scratch/preset.log" 2>&1 && [ -s "$scratch/preset.wav" ]; then
    pass "/usr/bin/scorchbox-render renders with a factory preset from /usr/share/scorch-box"
else
    cat "$scratch/preset.log"
    fail "/usr/bin/scorchbox-render --preset"
fi
if man -w scorch-box > /dev/null 2>&1 && man -w scorchbox-render > /dev/null 2>&1; then
    pass "man pages of scorch-box and scorchbox-render"
else
    fail "man pages not found by man -w"
fi
if [ -f /usr/share/applications/scorch-box.desktop ] && [ -f /usr/share/icons/hicolor/256x256/apps/scorch-box.png ] \
    && desktop-file-validate /usr/share/applications/scorch-box.desktop; then
    pass "desktop entry (valid) and icon installed"
else
    fail "desktop entry or icon (desktop-file-validate from desktop-file-utils)"
fi

# 5. Remove and look for leftovers: every file and folder of the package's
# own (the shared system folders it put files into stay, as they must).
if $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y "$package" > "$scratch/remove.log" 2>&1 \
    && ! installed; then
    pass "apt-get remove --purge"
else
    tail -20 "$scratch/remove.log"
    fail "apt-get remove --purge"
fi
left=""
while IFS= read -r path; do
    [ "$path" != "/." ] && [ -e "$path" ] || continue
    # A folder that other packages share (/usr/lib/lv2, /usr/share/man/man1) stays.
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" > /dev/null 2>&1; then continue; fi
    left="$left $path"
done < "$scratch/files.txt"
stray="$(ours | comm -13 "$scratch/before.txt" - | head -20 | tr '\n' ' ')"
if [ -z "$left" ] && [ -z "$stray" ]; then
    pass "nothing of the package is left after removal"
else
    fail "left after removal:$left $stray"
fi

finish
