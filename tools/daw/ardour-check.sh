#!/usr/bin/env bash
# Renders audio through the Scorch Box VST3 in a real DAW, Debian's Ardour 7
# (headless, ardour7-lua with the "None (Dummy)" backend), and checks:
#   1. Ardour's bounce of the track through the plug-in nulls against
#      scorchbox-render on the same input and settings (aligned by
#      cross-correlation; residual reported in dB), and never peaks far above
#      the reference;
#   2. the saved session holds the plug-in's parameters under their VST3 IDs;
#   3. after reopening the session, Ardour reports the same parameter values
#      and the plug-in's own state chunk holds them again.
#
# Usage: tools/daw/ardour-check.sh [BUILD_DIR]
#   BUILD_DIR defaults to build; it must hold the VST3 and scorchbox-render.
#   SCORCHBOX_VST3 and SCORCHBOX_RENDER override the two paths.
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

finish
