#!/usr/bin/env bash
# Renders audio through the Scorch Box VST3 in a real DAW, Debian's Ardour 7
# (headless, ardour7-lua with the "None (Dummy)" backend), and checks:
#   1. the Ardour export nulls against scorchbox-render on the same input and
#      settings (aligned by cross-correlation; residual reported in dB);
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

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
vst3="${SCORCHBOX_VST3:-$build/Source/ScorchBox_artefacts/Release/VST3/Scorch Box.vst3}"
render="${SCORCHBOX_RENDER:-$build/tools/render/scorchbox-render}"
python="${PYTHON:-/usr/bin/python3}"
plugin_id="ABCDEF019182FAEB4B72766E6D48444D"  # VST3 class id, as Ardour lists it
rate=48000
input_seconds=3
pad_seconds=1  # track faders ramp up at session start: the input starts later
limit="${ARDOUR_CHECK_TIMEOUT:-120}"  # seconds per Ardour invocation

passed=0
failed=0
pass () { passed=$((passed + 1)); echo "PASS: $*"; }
fail () { failed=$((failed + 1)); echo "FAIL: $*"; }
finish () {
    echo "ardour: $passed passed, $failed failed"
    [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
    exit $?
}

lua_bin="$(command -v ardour7-lua || true)"
export_bin="$(command -v ardour7-export || true)"
libdir=""
for candidate in /usr/lib/ardour7 /usr/lib/x86_64-linux-gnu/ardour7 /usr/lib/*/ardour7; do
    if [ -x "$candidate/ardour-vst3-scanner" ]; then libdir="$candidate"; break; fi
done
if [ -z "$lua_bin" ] || [ -z "$export_bin" ] || [ -z "$libdir" ]; then
    fail "Ardour 7 not found (apt-get install -y --no-install-recommends ardour)"
    finish
fi
if [ ! -d "$vst3" ] || [ ! -x "$render" ]; then
    fail "missing build products: '$vst3' or '$render'"
    finish
fi
if ! "$python" -c "import numpy" 2>/dev/null; then
    fail "$python has no numpy (apt-get install python3-numpy)"
    finish
fi

scratch="$(mktemp -d)"
if [ -n "${ARDOUR_CHECK_KEEP:-}" ]; then echo "scratch folder kept: $scratch"; else trap 'rm -rf "$scratch"' EXIT; fi
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_DATA_HOME="$scratch/data"
export SCORCHBOX_DOCUMENTS_DIR="$scratch/documents"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$SCORCHBOX_DOCUMENTS_DIR"

# Ardour's session only reads its plug-in cache, and only for bundles in its
# VST3 search path (the scanner rejects a symbolic link to a bundle). It also
# takes a cache entry as current only when the module is older than the whole
# second the scanner wrote it in, so a bundle built moments ago would not be
# found: Ardour gets its own copy, dated a minute back, and indexes that.
mkdir -p "$scratch/vst3"
cp -RL "$vst3" "$scratch/vst3/"
vst3="$scratch/vst3/$(basename "$vst3")"
find "$vst3" -exec touch -h -d '1 minute ago' {} +
VST3_PATH="$scratch/vst3"
export VST3_PATH
if LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" timeout 60 \
    "$libdir/ardour-vst3-scanner" -f "$vst3" > "$scratch/scan.log" 2>&1 \
    && grep -q "Found Plugin: Scorch Box" "$scratch/scan.log"; then
    pass "ardour-vst3-scanner indexed the bundle"
else
    cat "$scratch/scan.log"
    fail "ardour-vst3-scanner did not index the bundle"
    finish
fi

"$python" "$here/daw_audio.py" make-input "$scratch/input.wav" "$rate" "$input_seconds" || { fail "test input"; finish; }

# run_case NAME "ID=VALUE ..." : one session with these settings.
run_case () {
    local name="$1" settings="$2"
    local dir="$scratch/$name" sets=() params="" expected="" id value index
    local ids=(POWER GAIN BASS MID TREB VOL IGAIN OGAIN MIX HQ GATE MODS)
    mkdir -p "$dir"
    for setting in $settings; do
        id="${setting%%=*}"
        value="${setting#*=}"
        sets+=(--set "$setting")
        for index in "${!ids[@]}"; do
            [ "${ids[$index]}" = "$id" ] && params="$params $index=$value"
        done
        expected="$expected,$id=$value"
    done

    if ! timeout 120 "$render" --plugin "$vst3" --output "$dir/reference.wav" "${sets[@]}" "$scratch/input.wav" \
        > "$dir/render.log" 2>&1; then
        cat "$dir/render.log"
        fail "$name: scorchbox-render"
        return
    fi

    # 1. New session, track, plug-in, settings and a placeholder take, saved;
    # 2. the take becomes the input, after the padding. The dummy backend
    #    runs in real time, so on a busy machine a take can come out short or
    #    missing: such a session is made once more.
    local attempt created=""
    for attempt in 1 2; do
        rm -rf "$dir/session"
        if ! DAW_MODE=create DAW_DIR="$dir/session" DAW_NAME="$name" DAW_RATE="$rate" \
            DAW_SECONDS=$((pad_seconds + input_seconds + 2)) DAW_PARAMS="$params" DAW_PLUGIN_ID="$plugin_id" \
            timeout "$limit" "$lua_bin" "$here/ardour-session.lua" > "$dir/create.out" 2> "$dir/create.log" \
            || [ ! -f "$dir/session/$name.ardour" ]; then
            tail -20 "$dir/create.log"
            echo "creating the Ardour session failed (attempt $attempt)"
            continue
        fi
        if "$python" "$here/daw_audio.py" fill-take "$dir/session/interchange" "$scratch/input.wav" "$pad_seconds"; then
            created=yes
            break
        fi
        echo "no usable placeholder take (attempt $attempt)"
    done
    if [ -z "$created" ]; then
        fail "$name: creating the Ardour session with the input as its take"
        return
    fi
    if "$python" "$here/daw_audio.py" check-state "$dir/session/$name.ardour" "$dir/create.out" "$expected"; then
        pass "$name: saved session holds the parameters under their VST3 IDs"
    else
        fail "$name: saved session parameters"
    fi

    # 3. Export the session (ardour7-export reopens it) and compare. Ardour
    #    sometimes crashes while closing after a complete export, and now and
    #    then before writing anything: the exported file decides, and an
    #    export that wrote nothing is tried once more.
    local status
    for attempt in 1 2; do
        rm -f "$dir/ardour.wav"
        timeout "$limit" "$export_bin" -b float -o "$dir/ardour.wav" "$dir/session" "$name" \
            > "$dir/export.log" 2>&1
        status=$?
        [ -s "$dir/ardour.wav" ] && break
        echo "ardour7-export wrote nothing (exit status $status, attempt $attempt)"
    done
    if [ ! -s "$dir/ardour.wav" ]; then
        tail -20 "$dir/export.log"
        fail "$name: Ardour export (exit status $status)"
    elif "$python" "$here/daw_audio.py" compare "$dir/ardour.wav" "$dir/reference.wav" -120; then
        pass "$name: Ardour export nulls against scorchbox-render"
    else
        fail "$name: Ardour export differs from scorchbox-render"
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
