#!/usr/bin/env bash
# Runs official_client.cjs against a fresh stand-in. The official client is installed from the npm
# registry into the build folder once and reused until package.json or the lock file changes.
# Usage: run_official_client.sh <tarrow_standin program> <this folder> <install folder>
set -uo pipefail
standin=$1 src=$2 dest=$3

fail() { echo "FAIL: $*"; exit 1; }
command -v node >/dev/null || fail "node is not installed (Debian package nodejs)"

mkdir -p "$dest" || fail "cannot create $dest"
want=$(cat "$src/package.json" "$src/package-lock.json" | sha256sum | cut -d' ' -f1)
stamp="$dest/.installed"
if [[ ! -d "$dest/node_modules/@supabase/supabase-js" || "$(cat "$stamp" 2>/dev/null)" != "$want" ]]; then
    command -v npm >/dev/null || fail "npm is not installed (Debian package npm)"
    cp "$src/package.json" "$src/package-lock.json" "$dest/" || fail "cannot copy the package files"
    echo "installing @supabase/supabase-js into $dest"
    if ! (cd "$dest" && timeout 100 npm ci --no-audit --no-fund --fetch-retries=1 --fetch-timeout=30000 \
            --loglevel=error >npm.log 2>&1); then
        tail -n 20 "$dest/npm.log"
        fail "npm could not install @supabase/supabase-js (is the npm registry reachable?)"
    fi
    echo "$want" >"$stamp"
fi

coproc STANDIN { exec "$standin"; }
# It names its speech socket first, then the HTTP port.
read -r -t 20 line <&"${STANDIN[0]}" || fail "the stand-in did not start"
[[ $line == "speech socket on "* ]] && { read -r -t 20 line <&"${STANDIN[0]}" || fail "the stand-in did not start"; }
[[ $line == "listening on "* ]] || fail "unexpected stand-in output: $line"
port=${line#listening on }

node "$src/official_client.cjs" "$dest" "http://127.0.0.1:$port" standin-anon-key
rc=$?
# Closing its standard input ends the stand-in.
exec {STANDIN[1]}>&-
# Bash forgets the coprocess's pid once it has ended: it may be gone already.
[[ -n ${STANDIN_PID:-} ]] && wait "$STANDIN_PID" 2>/dev/null
exit $rc
