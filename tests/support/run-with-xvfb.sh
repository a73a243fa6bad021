#!/bin/bash
# Runs a command under a private Xvfb. Xvfb picks a free display number itself (-displayfd), so
# any number of these can start at once, unlike xvfb-run -a, whose number probing races.
# Usage: run-with-xvfb.sh WIDTHxHEIGHTxDEPTH command [args...]
set -u
screen="$1"
shift
dir=$(mktemp -d)
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$screen" 3>"$dir/display" 2>"$dir/log" &
pid=$!
cleanup() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
for _ in $(seq 200); do
    grep -q . "$dir/display" 2>/dev/null && [ "$(tail -c1 "$dir/display" | od -An -c | tr -d ' ')" = '\n' ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
number=$(head -n1 "$dir/display")
if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
