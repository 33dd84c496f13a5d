#!/usr/bin/env bash
# The standalone app without a display: one clear line and exit status 1, no
# crash; --help and --version answer without a display.
#   without-display.sh PATH-TO-APP
set -uo pipefail
app="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" SCORCHBOX_DOCUMENTS_DIR="$scratch/documents"
failures=0

# check NAME EXPECTED-STATUS EXPECTED-TEXT ENV... -- ARGS...
check() {
    local name="$1" expected_status="$2" expected_text="$3"
    shift 3
    local environment=()
    while [ "$1" != -- ]; do environment+=("$1"); shift; done
    shift
    env "${environment[@]}" "$app" "$@" >"$scratch/out" 2>&1 </dev/null
    local status=$?
    local lines
    lines="$(wc -l <"$scratch/out")"
    if [ "$status" -ne "$expected_status" ] || ! grep -qF -- "$expected_text" "$scratch/out"; then
        echo "FAIL $name: exit $status (expected $expected_status), output:"
        cat "$scratch/out"
        failures=$((failures + 1))
    elif [ "$expected_status" -eq 1 ] && [ "$lines" -ne 1 ]; then
        echo "FAIL $name: $lines lines of output (expected one):"
        cat "$scratch/out"
        failures=$((failures + 1))
    else
        echo "ok   $name: exit $status, $(head -n 1 "$scratch/out")"
    fi
}

check "no DISPLAY" 1 "scorch-box: no display: DISPLAY is not set" -u DISPLAY --
check "empty DISPLAY" 1 "scorch-box: no display" DISPLAY= --
check "a display nobody serves" 1 "scorch-box: cannot open the display named by DISPLAY (\":87\")" DISPLAY=:87 --
check "--help without a display" 0 "Usage: scorch-box" -u DISPLAY -- --help
check "--version without a display" 0 "scorch-box 1.0.1" -u DISPLAY -- --version

[ "$failures" -eq 0 ]
