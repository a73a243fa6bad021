#!/bin/bash
# Runs the walk under its own X server in a session of its own, so that whatever a failed attempt
# leaves behind (the servers, the program, its backend) is ended with it instead of holding the test
# open. The walk drives a whole desktop by fixed positions; one more attempt absorbs a lost event on
# a loaded machine, and the output of both attempts stays in the log.
# Usage: run-walk.sh run-with-xvfb.sh walk_tests
set -u
xvfb="$1"
walk="$2"
for attempt in 1 2; do
    setsid bash "$xvfb" 1280x800x24 "$walk" &
    pid=$!
    wait "$pid"
    rc=$?
    kill -TERM -- "-$pid" 2>/dev/null
    [ "$rc" -eq 0 ] && exit 0
    echo "walk: attempt $attempt ended with $rc" >&2
done
exit 1
