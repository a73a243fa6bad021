#!/usr/bin/env bash
# Runs the suite's timing-sensitive tests (the attacks on the stand-in and its storage, speech
# recognition, re-transcription, the X11 and the PipeWire tests) on a loaded machine, as CI may
# run them: two busy loops per core this script may use (`taskset -c 0,1 scripts/load-check.sh`
# loads and uses two), each test repeated until it fails, at most N times. Exits non-zero when any
# test failed. Run it before every submission, after a build with the tests
# (scripts/build.sh -DTARROW_BUILD_TESTS=ON).
#
#   scripts/load-check.sh [-n N] [-j JOBS] [-R REGEX] [-b BUILD_DIR]
#     -n  runs of each test (default 3)
#     -j  tests at once (default: half the usable cores, at least 1)
#     -R  only the timing-sensitive tests whose names match REGEX as well
#     -b  the build folder (default: build, or TARROW_BUILD_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARROW_BUILD_DIR:-$root/build}
runs=3
cores=$(nproc)
jobs=$(((cores + 1) / 2))
narrow=""
while getopts "n:j:R:b:" option; do
    case $option in
        n) runs=$OPTARG ;;
        j) jobs=$OPTARG ;;
        R) narrow=$OPTARG ;;
        b) build=$OPTARG ;;
        *) sed -n '9,14p' "$0" >&2; exit 2 ;;
    esac
done
if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "load-check: no tests in $build; build them first (scripts/build.sh -DTARROW_BUILD_TESTS=ON)" >&2
    exit 2
fi

# Test names, as GoogleTest and the CTest entries spell them.
groups='StandinAttackTest\.|StandinStorageTest\.|StandinConsistencyTest\.|OfflineRecognition\.|RecognisedText\.|SpeechRecognizerPool\.'
groups+='|OfflineSpeech|RetranscriptionTest\.|StandinSpentTokenTest\.|ShippedSuccessorTest\.|X11|x11|Xvfb|PipeWire'
cd "$build"
# The X11 programs' tests carry the label "x11"; their names need not say so.
mapfile -t names < <({ ctest -N -R "$groups"; ctest -N -L x11; } |
    sed -n 's/^ *Test *#[0-9]*: //p' | sort -u)
if [ -n "$narrow" ]; then
    mapfile -t names < <(printf '%s\n' "${names[@]}" | grep -E -- "$narrow" || true)
fi
if [ ${#names[@]} -eq 0 ]; then
    echo "load-check: no test matches" >&2
    exit 2
fi
# One anchored alternative per test; names hold dots, slashes and brackets only as literals.
pattern=$(printf '%s\n' "${names[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd '|')

busy=()
stop_load() {
    for pid in "${busy[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${busy[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    busy=()
}
trap stop_load EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq $((2 * cores))); do
    bash -c 'while :; do :; done' &
    busy+=($!)
done

echo "load-check: ${#names[@]} tests, each up to $runs times, $jobs at once, beside ${#busy[@]} busy loops on $cores cores"
status=0
ctest -R "^($pattern)\$" -j "$jobs" --repeat "until-fail:$runs" --output-on-failure --no-tests=error ||
    status=$?
stop_load
if [ "$status" -ne 0 ]; then
    echo "load-check: FAILED under load" >&2
else
    echo "load-check: all passed under load"
fi
exit "$status"
