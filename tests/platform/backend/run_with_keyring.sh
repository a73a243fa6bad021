#!/bin/sh
# Runs a test program on a private session bus with an unlocked keyring of its own, so the real
# Secret Service path is exercised without touching the user's keyring.
set -u
dir=$(mktemp -d /tmp/tarrow-keyring-XXXXXX)
mkdir -m 700 "$dir/run"
export HOME="$dir" XDG_RUNTIME_DIR="$dir/run" XDG_DATA_HOME="$dir/share" TARROW_KEYRING_SESSION=1
dbus-run-session -- sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; "$@"' sh "$@"
rc=$?
rm -rf "$dir"
exit $rc
