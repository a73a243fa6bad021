#!/usr/bin/env bash
# The application at rest: started under a private Xvfb with a window manager, its window closed to
# the tray, then watched for IDLE_SECONDS (default 60). Prints the process's CPU use, its resident
# memory at the end and its wake-ups per second (context switches of all its threads); the offline
# stand-in it runs is reported on its own line.
#   bench/idle.sh            uses ./build; TARROW_BUILD_DIR and IDLE_SECONDS override
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARROW_BUILD_DIR:-$root/build}
seconds=${IDLE_SECONDS:-60}
app=$build/bin/TarrowMac
[ -x "$app" ] || { echo "build first: $app is missing" >&2; exit 1; }
for tool in openbox xdotool; do command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }; done

inner() {
    local home
    home=$(mktemp -d)
    mkdir -m 700 "$home/runtime"
    export HOME=$home XDG_RUNTIME_DIR=$home/runtime XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
    export QSG_RENDER_LOOP=basic
    openbox >/dev/null 2>&1 &
    local wm=$!
    sleep 1
    "$app" >"$home/app.log" 2>&1 &
    local pid=$!
    trap 'kill $pid $wm 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$home"' RETURN
    xdotool search --sync --name '^Dashboard$' >/dev/null
    sleep 3 # the sign-in state settles
    xdotool search --name '^Dashboard$' windowactivate --sync key --clearmodifiers alt+F4
    sleep 2
    local standin
    standin=$(pgrep -P "$pid" tarrow_standin || true)
    sample() { # cpu ticks, context switches, rss kB
        local p=$1
        local ticks
        ticks=$(awk '{print $14+$15}' "/proc/$p/stat")
        local switches
        switches=$(cat /proc/$p/task/*/status | awk '/ctxt_switches/ {s+=$2} END {print s}')
        local rss
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$p/status")
        echo "$ticks $switches $rss"
    }
    local hz
    hz=$(getconf CLK_TCK)
    report() {
        local name=$1 before=$2 after=$3
        read -r t0 c0 _ <<<"$before"
        read -r t1 c1 r1 <<<"$after"
        awk -v n="$name" -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v r="$r1" -v s="$seconds" -v hz="$hz" \
            'BEGIN{printf "%-8s cpu %.3f %% of one core, wake-ups %.2f per s, RSS %.1f MB\n", n, 100*(t1-t0)/hz/s, (c1-c0)/s, r/1024}'
    }
    local a0 s0=""
    a0=$(sample "$pid")
    [ -n "$standin" ] && s0=$(sample "$standin")
    sleep "$seconds"
    report app "$a0" "$(sample "$pid")"
    [ -n "$standin" ] && report standin "$s0" "$(sample "$standin")"
    pgrep -f "^$app" >/dev/null && xdotool search --onlyvisible --name '^Dashboard$' >/dev/null && echo "note: the window is still shown" || true
}
export -f inner
export app seconds
bash "$root/tests/support/run-with-xvfb.sh" 1280x800x24 bash -c inner
