#!/usr/bin/env bash
# Runs the recording-chain benchmark (conversion from 48 kHz float, voice processing, Opus in Ogg)
# beside opusenc encoding the same 24 kHz mono 16-bit PCM at the same settings (20 ms frames, the
# bitrate our encoder picks, tuned for speech, complexity 10), and prints both throughputs in minutes
# of audio per CPU second and their ratio (ours / opusenc; above 1 means faster than opusenc).
#   bench/compare.sh            uses ./build; TARROW_BUILD_DIR and AUDIO_SECONDS override
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARROW_BUILD_DIR:-$root/build}
bench=$build/bin/tarrow_audio_bench
seconds=${AUDIO_SECONDS:-300}
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
command -v opusenc >/dev/null || { echo "opusenc (opus-tools) is not installed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

bitrate=$("$bench" --write-pcm="$tmp/in.raw" --seconds="$seconds")

"$bench" --benchmark_filter='^BM_Chain/48000/1$' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$tmp/ours.json"
ours=$(python3 -c 'import json,sys
b=[x for x in json.load(open(sys.argv[1]))["benchmarks"] if x.get("aggregate_name")=="median"][0]
print(b["audio_min_per_cpu_s"])' "$tmp/ours.json")

TIMEFORMAT='%U %S'
{ time opusenc --quiet --raw --raw-rate 24000 --raw-chan 1 --raw-bits 16 --framesize 20 --speech \
    --comp 10 --bitrate "$(awk -v b="$bitrate" 'BEGIN{print b/1000}')" "$tmp/in.raw" "$tmp/ref.opus"; } 2>"$tmp/time"
read -r user sys <"$tmp/time"
theirs=$(awk -v s="$seconds" -v u="$user" -v y="$sys" 'BEGIN{printf "%.4f", (s/60)/(u+y)}')

printf 'chain (48 kHz float → 24 kHz, processing, Ogg Opus): %.3f audio min per CPU s\n' "$ours"
printf 'opusenc (24 kHz s16 → Ogg Opus, %s bit/s):           %.3f audio min per CPU s\n' "$bitrate" "$theirs"
awk -v a="$ours" -v b="$theirs" 'BEGIN{printf "ratio (chain / opusenc): %.2f\n", a/b}'
