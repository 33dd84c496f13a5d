#!/usr/bin/env bash
# Renders audio through the Scorch Box VST3 in a real DAW, Debian's Ardour 7
# (headless, ardour7-lua with the "None (Dummy)" backend), and checks:
#   1. Ardour's bounce of the track through the plug-in nulls against
#      scorchbox-render on the same input and settings (aligned by
#      cross-correlation; residual reported in dB), and never peaks far above
#      the reference;
#   2. the saved session holds the plug-in's parameters under their VST3 IDs;
#   3. after reopening the session, Ardour reports the same parameter values
#      and the plug-in's own state chunk holds them again;
#   4. Ardour lists the factory presets of the LV2 (preset bundle of the
#      build), and loading one gives the plug-in the preset's values.
#
# Usage: tools/daw/ardour-check.sh [BUILD_DIR]
#   BUILD_DIR defaults to build; it must hold the VST3, the LV2, the host
#   presets and scorchbox-render. SCORCHBOX_VST3, SCORCHBOX_LV2,
#   SCORCHBOX_HOST_PRESETS and SCORCHBOX_RENDER override the paths.
# Needs: ardour (7.x, Debian package), python3 with numpy (python3-numpy).
# Prints "ardour: N passed, M failed" last; exits non-zero on any failure.
set -uo pipefail

passed=0
failed=0
pass () { passed=$((passed + 1)); echo "PASS: $*"; }
fail () { failed=$((failed + 1)); echo "FAIL: $*"; }
finish () {
    echo "ardour: $passed passed, $failed failed"
    [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
    exit $?
}

source "$(dirname "${BASH_SOURCE[0]}")/ardour-lib.sh"
build="${1:-$root/build}"
ardour_setup || finish

# run_case NAME "ID=VALUE ..." : one session with these settings.
run_case () {
    local name="$1" settings="$2" dir="$scratch/$1"
    ardour_make_session "$name" "$settings" || return
    if "$python" "$here/daw_audio.py" check-state "$dir/session/$name.ardour" "$dir/create.out" "$expected"; then
        pass "$name: saved session holds the parameters under their VST3 IDs"
    else
        fail "$name: saved session parameters"
    fi

    # 3. Bounce the track through the plug-in (Ardour reopens the session) and
    #    compare. The bounce, not ardour7-export: Ardour 7.3's export corrupts
    #    its own heap now and then on a loaded machine, with no plug-in in the
    #    session at all (see ardour-burst-loop.sh export-bare).
    if ! ardour_bounce "$name" "$dir/ardour.wav"; then
        tail -20 "$dir/ardour.wav.log"
        fail "$name: Ardour bounce"
    elif "$python" "$here/daw_audio.py" compare "$dir/ardour.wav" "$dir/reference.wav" -120 \
        && "$python" "$here/daw_audio.py" peak "$dir/ardour.wav" "$(reference_peak_plus 10 "$dir/reference.wav")"; then
        pass "$name: Ardour bounce nulls against scorchbox-render"
    else
        fail "$name: Ardour bounce differs from scorchbox-render"
    fi

    # 4. Reopen the session: the values Ardour reports, and the state it
    #    saves again (plug-in chunk and parameters), must be the ones set.
    if DAW_MODE=inspect DAW_DIR="$dir/session" DAW_NAME="$name" DAW_RATE="$rate" DAW_RESAVE=reopened \
        DAW_PLUGIN_ID="$plugin_id" timeout "$limit" "$lua_bin" "$here/ardour-session.lua" \
        > "$dir/inspect.out" 2> "$dir/inspect.log" && [ -f "$dir/session/reopened.ardour" ]; then
        if "$python" "$here/daw_audio.py" check-state "$dir/session/reopened.ardour" "$dir/inspect.out" "$expected"; then
            pass "$name: parameters came back after reopening the session"
        else
            fail "$name: parameters did not come back after reopening the session"
        fi
    else
        tail -20 "$dir/inspect.log"
        fail "$name: reopening the Ardour session"
    fi
}

# The noise gate stays out of these settings: its output depends on how long
# the silence before the input lasted, which differs between the two hosts.
run_case drive "GAIN=0.8 BASS=0.3 MID=0.65 TREB=0.7 VOL=0.55 HQ=0 MODS=0.2173913"
run_case hq "GAIN=0.35 IGAIN=0.6 OGAIN=0.45 MIX=0.9 HQ=1 MODS=0.6521739"

# Factory presets in Ardour's preset lists: the LV2 with the preset bundle in
# Ardour's LV2 path, the .vstpreset files in the user's VST3 preset folder.
# Ardour must list every factory LV2 preset, and loading one must leave the
# plug-in with the .kvp's values (read from the state Ardour then saves).
check_presets () {
    local lv2="${SCORCHBOX_LV2:-$build/Source/ScorchBox_artefacts/Release/LV2/Scorch Box.lv2}"
    local presets="${SCORCHBOX_HOST_PRESETS:-$build/host-presets}"
    local dir="$scratch/presets" lv2_uri="https://korvinate.com/plugins/scorchbox"
    # "00 - INIT" after other presets: it must set everything back to the defaults.
    local load="Lead/Singing Lead|Hi Gain/Modern Chug|Basics/00 - INIT|Blends/Fuzz Blend"
    if [ ! -d "$lv2" ] || [ ! -d "$presets/lv2/Scorch Box Presets.lv2" ]; then
        fail "presets: missing build products '$lv2' or '$presets'"
        return
    fi
    mkdir -p "$dir/lv2" "$HOME/.vst3/presets"
    cp -RL "$lv2" "$presets/lv2/Scorch Box Presets.lv2" "$dir/lv2/"
    cp -R "$presets/vst3/Korvinate" "$HOME/.vst3/presets/"
    if ! LV2_PATH="$dir/lv2" DAW_MODE=presets DAW_DIR="$dir/session" DAW_NAME=presets DAW_RATE="$rate" \
        DAW_PLUGIN_ID="$plugin_id" DAW_LV2_URI="$lv2_uri" DAW_LOAD="$load" \
        timeout "$limit" "$lua_bin" "$here/ardour-session.lua" > "$dir/presets.out" 2> "$dir/presets.log"; then
        tail -20 "$dir/presets.log"
        fail "presets: Ardour session listing and loading presets"
        return
    fi
    local factory listed
    factory="$(find "$root/Resources/Presets" -name '*.kvp' | wc -l)"
    # Labels are "<Folder>/<Preset>"; the wrapper's own program "Default" is not counted.
    listed="$(grep -c $'^PRESET LV2\t[^\t]*/' "$dir/presets.out")"
    grep '^PRESET' "$dir/presets.out"
    if [ "$listed" -eq "$factory" ]; then
        pass "Ardour lists the $factory factory presets of the LV2"
    else
        fail "Ardour lists $listed LV2 presets for $factory factory presets"
    fi
    echo "Ardour lists $(grep -c '^PRESET VST3' "$dir/presets.out") presets of the VST3 (.vstpreset files in ~/.vst3/presets)"
    local snapshot label
    while IFS=$'\t' read -r snapshot label; do
        snapshot="${snapshot#LOADED }"
        if "$python" "$here/daw_audio.py" check-lv2-preset "$dir/session/$snapshot.ardour" "$label" \
            "$root/Resources/Presets/$label.kvp"; then
            pass "presets: loading '$label' in Ardour sets the LV2's parameters to the preset's values"
        else
            fail "presets: '$label' loaded in Ardour"
        fi
    done < <(grep '^LOADED' "$dir/presets.out")
    [ "$(grep -c '^LOADED' "$dir/presets.out")" -eq 4 ] || fail "presets: not every preset was loaded"
}
check_presets

finish
