#!/bin/bash
# Runs the walk under its own X server in a session of its own, so that whatever a failed walk
# leaves behind (the servers, the program, its backend) is ended with it instead of holding the test
# open. The walk waits for each state it acts on; it runs once.
# Usage: run-walk.sh run-with-xvfb.sh walk_tests
set -u
xvfb="$1"
walk="$2"
setsid bash "$xvfb" 1280x800x24 "$walk" &
pid=$!
wait "$pid"
rc=$?
kill -TERM -- "-$pid" 2>/dev/null
[ "$rc" -eq 0 ] || echo "walk: ended with $rc" >&2
exit "$rc"
