#!/usr/bin/env bash
# Builds the project and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-asan (or $TARROW_ASAN_BUILD_DIR) and runs the suite there. Arguments go to ctest, e.g.
#   bash scripts/sanitize.sh -R 'AppWindowX11|page_load'
# A full compile of its own: on two cores it takes far longer than CI's budget, so CI does not run it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARROW_ASAN_BUILD_DIR:-$root/build-asan}
# The sanitized objects sit in the compile cache beside the normal ones: room for both.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
TARROW_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DTARROW_BUILD_TESTS=ON -DTARROW_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"

# Every sanitized process writes its findings to a file of its own here, the program the tests start
# (the app, the stand-in, the ducker) as well as the test itself: a child's report would otherwise
# go to an output the test discards, or be taken for an ordinary failed start.
reports="$build/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
# Leaks are not checked: Qt, fontconfig and Mesa keep their caches until the process ends, and the
# suite's programs are killed or leave through quick exits. Every other finding fails its test.
# The exported options reach every child process, since the tests pass their own environment on.
# No strict_string_checks: it takes strndup() of a buffer without a terminator for an overflow, and
# libxkbcommon-x11 does exactly that (legally) with X atom names when any Qt program opens the display.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=0:check_initialization_order=1:detect_stack_use_after_return=0:print_summary=1:log_path=$reports/report${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp:log_path=$reports/report${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cd "$build"
# Sanitized programs run two to three times slower: fewer at once than the normal run.
status=0
ctest --output-on-failure --no-tests=error -j "${TARROW_TEST_JOBS:-$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))}" \
    --timeout 900 "$@" || status=$?

# A file without an error in it holds a warning only (the report lists it, it fails nothing).
shopt -s nullglob
for report in "$reports"/*; do
    echo "=== sanitizer output of a process ($report):"
    cat "$report"
    if grep -qE 'ERROR: (Address|Undefined)Sanitizer|runtime error:' "$report"; then status=1; fi
done
exit $status
