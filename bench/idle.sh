#!/usr/bin/env bash
# The application at rest: started under a private Xvfb with a window manager, its window closed to
# the tray, then watched for IDLE_SECONDS (default 60). Prints the process's CPU use, its resident
# memory at the end and its wake-ups per second (context switches of all its threads, then those of
# each thread name waking at least once in ten seconds); the offline stand-in it runs is reported
# on its own line. The app's memory is then split (smaps_rollup): proportional (PSS), private and
# shared pages, anonymous ones, and the largest mappings by RSS. Last, the window is asked back by a
# second start: the time until it is mapped, and the RSS once it is shown again.
#   bench/idle.sh            uses ./build; TARROW_BUILD_DIR, IDLE_SECONDS and IDLE_MAPPINGS
#                            (how many of the largest mappings to list, default 8) override;
#                            the render loop is Qt's own choice unless QSG_RENDER_LOOP says otherwise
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
    openbox >/dev/null 2>&1 &
    local wm=$!
    sleep 1
    "$app" >"$home/app.log" 2>&1 &
    local pid=$!
    trap 'kill $pid $wm 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$home"' RETURN
    xdotool search --sync --name '^Dashboard$' >/dev/null
    sleep 3 # the sign-in state settles
    xdotool search --name '^Dashboard$' windowactivate --sync key --clearmodifiers alt+F4 2>/dev/null # a window gone mid-search is no error here
    sleep 2
    local standin
    standin=$(pgrep -P "$pid" tarrow_standin || true)
    sample() { # cpu ticks, rss kB, then each thread as tid:context switches:name
        local p=$1
        local ticks
        ticks=$(awk '{print $14+$15}' "/proc/$p/stat")
        local rss
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$p/status")
        local switches=""
        local task
        for task in /proc/$p/task/*; do
            local name
            name=$(tr ' ' _ 2>/dev/null <"$task/comm")
            [ "${task##*/}" = "$p" ] && name="main-thread"
            switches+="${task##*/}:$(awk '/ctxt_switches/ {s+=$2} END {print s}' "$task/status" 2>/dev/null):$name,"
        done
        echo "$ticks $rss $switches"
    }
    local hz
    hz=$(getconf CLK_TCK)
    report() { # wake-ups per thread, so that a thread ending meanwhile takes nothing off the sum
        local name=$1 before=$2 after=$3
        read -r t0 _ w0 <<<"$before"
        read -r t1 r1 w1 <<<"$after"
        awk -v n="$name" -v t0="$t0" -v t1="$t1" -v w0="$w0" -v w1="$w1" -v r="$r1" -v s="$seconds" -v hz="$hz" \
            'BEGIN{
                k = split(w0, a, ","); for (i = 1; i <= k; i++) if (split(a[i], f, ":") == 3) old[f[1]] = f[2]
                k = split(w1, a, ","); for (i = 1; i <= k; i++) if (split(a[i], f, ":") == 3) {
                    woke += f[2] - old[f[1]]; by[f[3]] += f[2] - old[f[1]]
                }
                printf "%-8s cpu %.3f %% of one core, wake-ups %.2f per s, RSS %.1f MB\n", n, 100*(t1-t0)/hz/s, woke/s, r/1024
                for (t in by) if (by[t] / s >= 0.1) printf "  thread %-20s wake-ups %.2f per s\n", t, by[t] / s
            }'
    }
    memory() { # the split of resident memory, then the largest mappings
        local p=$1
        awk '/^(Rss|Pss|Shared_Clean|Shared_Dirty|Private_Clean|Private_Dirty|Anonymous):/ {v[$1]=$2}
             END {printf "memory   RSS %.1f MB = private %.1f + shared %.1f (file-backed shared %.1f); PSS %.1f MB, anonymous %.1f MB\n",
                         v["Rss:"]/1024, (v["Private_Clean:"]+v["Private_Dirty:"])/1024,
                         (v["Shared_Clean:"]+v["Shared_Dirty:"])/1024, v["Shared_Clean:"]/1024,
                         v["Pss:"]/1024, v["Anonymous:"]/1024}' "/proc/$p/smaps_rollup"
        awk '
            /^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6) ? $6 : "[anonymous]"; sub(/.*\//, "", name); next}
            /^Rss:/ {rss[name] += $2}
            /^Private_(Clean|Dirty):/ {priv[name] += $2}
            END {for (n in rss) if (rss[n] > 0) printf "%d %d %s\n", rss[n], priv[n], n}' "/proc/$p/smaps" |
            sort -rn | head -n "${IDLE_MAPPINGS:-8}" |
            awk '{printf "  %-40s RSS %6.1f MB, private %6.1f MB\n", $3, $1/1024, $2/1024}'
    }
    local a0 s0=""
    a0=$(sample "$pid")
    [ -n "$standin" ] && s0=$(sample "$standin")
    sleep "$seconds"
    report app "$a0" "$(sample "$pid")"
    [ -n "$standin" ] && report standin "$s0" "$(sample "$standin")"
    memory "$pid"
    pgrep -f "^$app" >/dev/null && xdotool search --onlyvisible --name '^Dashboard$' >/dev/null && echo "note: the window is still shown" || true
    # Back from the tray the way a second start asks for it, until the window is mapped again (the
    # second process's own start is in the figure).
    local start
    start=$(date +%s%N)
    "$app" >>"$home/app.log" 2>&1
    xdotool search --sync --onlyvisible --name '^Dashboard$' >/dev/null 2>&1
    awk -v ms="$(( ($(date +%s%N) - start) / 1000000 ))" 'BEGIN{printf "re-show  %d ms from a second start to the window shown\n", ms}'
    sleep 2
    awk '/^Rss:/ {printf "shown    RSS %.1f MB again\n", $2/1024}' "/proc/$pid/smaps_rollup"
}
export -f inner
export app seconds IDLE_MAPPINGS
bash "$root/tests/support/run-with-xvfb.sh" 1280x800x24 bash -c inner
