#!/usr/bin/env bash
# Inside a private X server: a tray host, then the check program.
set -u
trayer --edge top --align right --widthtype request --height 24 --transparent false >/dev/null 2>&1 &
host=$!
trap 'kill $host 2>/dev/null; wait $host 2>/dev/null' EXIT
sleep 1
"$@"
