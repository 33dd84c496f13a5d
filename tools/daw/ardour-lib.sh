# Shared by ardour-check.sh and ardour-burst-loop.sh (sourced, not run):
# finds Ardour 7 and the build products, gives Ardour a scratch home with its
# own copy of the VST3 indexed, and makes sessions with the plug-in set up.
#
# The caller defines pass and fail (each takes a message) and sets build.
# ardour_setup leaves these set: here, root, vst3, render, python, scratch,
# lua_bin, export_bin, libdir, rate, input_seconds, pad_seconds, limit.

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
python="${PYTHON:-/usr/bin/python3}"
plugin_id="ABCDEF019182FAEB4B72766E6D48444D"  # VST3 class id, as Ardour lists it
rate=48000
input_seconds=3
pad_seconds=1  # track faders ramp up at session start: the input starts later
limit="${ARDOUR_CHECK_TIMEOUT:-120}"  # seconds per Ardour invocation

# ardour_setup: returns non-zero (after calling fail) when something is missing.
ardour_setup () {
    vst3="${SCORCHBOX_VST3:-$build/Source/ScorchBox_artefacts/Release/VST3/Scorch Box.vst3}"
    render="${SCORCHBOX_RENDER:-$build/tools/render/scorchbox-render}"
    lua_bin="$(command -v ardour7-lua || true)"
    export_bin="$(command -v ardour7-export || true)"
    libdir=""
    local candidate
    for candidate in /usr/lib/ardour7 /usr/lib/x86_64-linux-gnu/ardour7 /usr/lib/*/ardour7; do
        if [ -x "$candidate/ardour-vst3-scanner" ]; then libdir="$candidate"; break; fi
    done
    if [ -z "$lua_bin" ] || [ -z "$export_bin" ] || [ -z "$libdir" ]; then
        fail "Ardour 7 not found (apt-get install -y --no-install-recommends ardour)"
        return 1
    fi
    if [ ! -d "$vst3" ] || [ ! -x "$render" ]; then
        fail "missing build products: '$vst3' or '$render'"
        return 1
    fi
    if ! "$python" -c "import numpy" 2>/dev/null; then
        fail "$python has no numpy (apt-get install python3-numpy)"
        return 1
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
        return 1
    fi

    "$python" "$here/daw_audio.py" make-input "$scratch/input.wav" "$rate" "$input_seconds" || {
        fail "test input"
        return 1
    }
}

# ardour_make_session NAME "ID=VALUE ..." : renders $scratch/NAME/reference.wav
# with scorchbox-render and makes the Ardour session $scratch/NAME/session with
# these settings and the input as its take. Sets `expected` ("ID=VALUE,...").
ardour_make_session () {
    local name="$1" settings="$2"
    local dir="$scratch/$name" sets=() params="" id value index setting
    local ids=(POWER GAIN BASS MID TREB VOL IGAIN OGAIN MIX HQ GATE MODS)
    expected=""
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
        return 1
    fi

    # 1. New session, track, plug-in, settings and a placeholder take, saved;
    # 2. the take becomes the input, after the padding. The dummy backend
    #    runs in real time, so on a busy machine a take can come out short or
    #    missing: such a session is made once more.
    local attempt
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
            return 0
        fi
        echo "no usable placeholder take (attempt $attempt)"
    done
    fail "$name: creating the Ardour session with the input as its take"
    return 1
}

# reference_peak_plus DB FILE.wav : the file's peak in dBFS plus DB (the
# burst limit for a render of the same input and settings).
reference_peak_plus () {
    "$python" - "$1" "$("$python" "$here/daw_audio.py" peak-dbfs "$2")" <<'PYTHON'
import sys
print(f"{float(sys.argv[1]) + float(sys.argv[2]):.2f}")
PYTHON
}

# ardour_bounce NAME OUT.wav : bounces the session's track through its
# plug-ins with ardour7-lua and joins the channels into OUT.wav; returns
# non-zero when Ardour failed or wrote no file. The log is OUT.wav.log.
ardour_bounce () {
    local name="$1" out="$2" status files=()
    rm -f "$out"
    DAW_MODE=bounce DAW_DIR="$scratch/$name/session" DAW_NAME="$name" DAW_RATE="$rate" DAW_PLUGIN_ID="$plugin_id" \
        timeout "$limit" "$lua_bin" "$here/ardour-session.lua" > "$out.out" 2> "$out.log"
    status=$?
    mapfile -t files < <(sed -n 's/^BOUNCED //p' "$out.out")
    if [ "${#files[@]}" -eq 2 ]; then
        "$python" "$here/daw_audio.py" join "$out" "${files[@]}" >> "$out.log" || status=1
        rm -f "${files[@]}"
    elif [ "$status" -eq 0 ]; then
        status=1
    fi
    return "$status"
}

# ardour_strip_plugin NAME BARE : copies the session without the plug-in to
# $scratch/BARE/session (the control for Ardour's own behaviour).
ardour_strip_plugin () {
    local name="$1" bare="$2"
    mkdir -p "$scratch/$bare"
    cp -R "$scratch/$name/session" "$scratch/$bare/"
    "$python" - "$scratch/$bare/session/$name.ardour" <<'PYTHON'
import sys
import xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
for route in tree.getroot().iter("Route"):
    for processor in list(route):
        if processor.tag == "Processor" and processor.get("type") == "vst3":
            route.remove(processor)
tree.write(sys.argv[1])
PYTHON
}

# ardour_export FOLDER OUT.wav [NAME] : one export of the session in
# $scratch/FOLDER/session, named NAME (default FOLDER); ardour7-export reopens
# it. Returns its exit status; the log is OUT.wav.log.
ardour_export () {
    local folder="$1" out="$2" name="${3:-$1}"
    rm -f "$out"
    timeout "$limit" "$export_bin" -b float -o "$out" "$scratch/$folder/session" "$name" > "$out.log" 2>&1
}
