#!/usr/bin/env bash
# Renders one HQ session through the Scorch Box VST3 in Ardour 7 many times,
# with the machine loaded by busy loops, and counts what went wrong:
#
#   tools/daw/ardour-burst-loop.sh [RUNS] [MODE] [BUILD_DIR]
#
#   RUNS    default 50
#   MODE    bounce       Ardour's bounce of the track through the plug-in
#                        (what ardour-check.sh checks; the default)
#           export       ardour7-export of the session
#           export-bare  ardour7-export of the same session with the plug-in
#                        taken out: Ardour on its own, for comparison
#
#   burst   a sample more than 10 dB above the reference's peak, or not finite
#   crash   Ardour ended abnormally (a signal, a time-out) or wrote nothing
#   nonull  the render does not null against scorchbox-render (-120 dB);
#           not counted for export-bare, which has no plug-in
#
# ARDOUR_LOOP_LOAD sets the number of busy loops (default: the number of
# cores). Prints one line per run and a summary; exits non-zero when any run
# went wrong. Needs what ardour-check.sh needs.
set -uo pipefail

pass () { echo "PASS: $*"; }
fail () { echo "FAIL: $*"; }
source "$(dirname "${BASH_SOURCE[0]}")/ardour-lib.sh"
runs="${1:-50}"
mode="${2:-bounce}"
build="${3:-$root/build}"
case "$mode" in
    bounce | export | export-bare) ;;
    *) echo "ardour-burst-loop.sh: unknown mode '$mode' (bounce, export or export-bare)" >&2; exit 2 ;;
esac
ardour_setup || exit 1

# The settings of the HQ case of ardour-check.sh.
name=hq
ardour_make_session "$name" "GAIN=0.35 IGAIN=0.6 OGAIN=0.45 MIX=0.9 HQ=1 MODS=0.6521739" || exit 1
[ "$mode" = export-bare ] && ardour_strip_plugin "$name" bare
limit_dbfs="$(reference_peak_plus 10 "$scratch/$name/reference.wav")"

loaders=()
stop_load () { for pid in "${loaders[@]}"; do kill "$pid" 2>/dev/null; done; }
trap 'stop_load; rm -rf "$scratch"' EXIT
for _ in $(seq "${ARDOUR_LOOP_LOAD:-$(nproc)}"); do
    (while :; do :; done) &
    loaders+=("$!")
done

bursts=0 crashes=0 nonulls=0
for run in $(seq "$runs"); do
    out="$scratch/run$run.wav"
    case "$mode" in
        bounce) ardour_bounce "$name" "$out" ;;
        export) ardour_export "$name" "$out" ;;
        export-bare) ardour_export bare "$out" "$name" ;;
    esac
    status=$?
    verdict=""
    if [ ! -s "$out" ]; then
        verdict="crash (nothing written, exit status $status)"
        crashes=$((crashes + 1))
    else
        if ! peak_line="$("$python" "$here/daw_audio.py" peak "$out" "$limit_dbfs")"; then
            verdict="burst: $peak_line"
            bursts=$((bursts + 1))
        fi
        if [ -z "$verdict" ] && [ "$mode" != export-bare ] \
            && ! "$python" "$here/daw_audio.py" compare "$out" "$scratch/$name/reference.wav" -120 > "$out.compare" 2>&1; then
            verdict="nonull: $(tail -1 "$out.compare")"
            nonulls=$((nonulls + 1))
        fi
        if [ "$status" -ne 0 ]; then
            verdict="${verdict:+$verdict; }crash (exit status $status)"
            crashes=$((crashes + 1))
        fi
    fi
    echo "run $run: ${verdict:-ok}"
    rm -f "$out"
done
echo "ardour-burst-loop ($mode): $runs runs, $bursts bursts, $crashes crashes, $nonulls without null"
[ $((bursts + crashes + nonulls)) -eq 0 ]
