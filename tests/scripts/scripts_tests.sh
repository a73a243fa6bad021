#!/usr/bin/env bash
# scripts/deps.sh decides on simulated machines (a fake list of installed packages), and
# scripts/check-format.sh runs without clang-format. Prints every failed check; exits 1 on any.
set -uo pipefail
root=$1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$root/scripts/deps.sh"
set +e
installed=""
is_installed() { [[ " $installed " == *" $1 "* ]]; }
has_command() { return 1; }
plan() { missing_packages "$1" | tr '\n' ' '; }
contains() { [[ " $1 " == *" $2 "* ]]; }

run_list=$(list_packages "$root/scripts/packages.txt" | tr '\n' ' ')
test_list=$(list_packages "$root/scripts/packages-test.txt" | tr '\n' ' ')

# The run command installs no test tool, and no package is in both lists.
for tool in xvfb openbox xterm sakura trayer tk imagemagick googletest libgtest-dev xdotool clang-format \
  pulseaudio pulseaudio-utils nodejs; do
  contains "$run_list" "$tool" && fail "the run list holds the test tool $tool"
done
for p in $test_list; do
  contains "$run_list" "$p" && fail "$p is in both lists"
done

# Machines by what is installed: the sound-server package each command adds ("" for none).
check_sound() {
  local name=$1 expected=$2 what plan_text
  for what in run tests; do
    plan_text=$(plan "$what")
    if contains "$plan_text" pulseaudio && [ "$expected" != pulseaudio ]; then
      fail "$name ($what): would install the PulseAudio daemon"
    fi
    if [ -n "$expected" ] && ! contains "$plan_text" "$expected"; then
      fail "$name ($what): $expected missing from: $plan_text"
    fi
  done
}
installed="pipewire wireplumber pipewire-pulse pipewire-alsa pipewire-audio-client-libraries libpulse0"
check_sound "PipeWire desktop" ""
installed="pipewire wireplumber pipewire-pulse"
check_sound "PipeWire's pulse server alone" ""
installed="pipewire wireplumber pipewire-alsa"
check_sound "PipeWire without its pulse server" pipewire-pulse
installed="pipewire pipewire-audio"
check_sound "PipeWire's audio bundle" pipewire-pulse
installed="pulseaudio pipewire"
check_sound "PulseAudio desktop" ""
installed=""
check_sound "fresh machine" pulseaudio

# The PipeWire twin of the sound-server tests: on a fresh machine and beside PipeWire, not beside
# the PulseAudio daemon.
installed=""
contains "$(plan tests)" pipewire-pulse || fail "fresh machine (tests): no PipeWire twin"
contains "$(plan run)" pipewire-pulse && fail "fresh machine (run): the PipeWire twin is for the tests"
installed="pulseaudio"
contains "$(plan tests)" pipewire-pulse && fail "PulseAudio desktop (tests): would add PipeWire's pulse server"

# A fresh machine gets every package of its lists; npm comes with the tests when nodejs lacks it.
installed=""
fresh_run=$(plan run)
fresh_tests=$(plan tests)
for p in $run_list; do contains "$fresh_run" "$p" || fail "fresh run: $p not installed"; done
for p in $run_list $test_list npm; do contains "$fresh_tests" "$p" || fail "fresh tests: $p not installed"; done
contains "$fresh_run" npm && fail "fresh run: npm installed"
# Nothing twice, nothing already there.
[ "$(echo "$fresh_tests" | tr ' ' '\n' | sed '/^$/d' | sort | uniq -d)" = "" ] || fail "a package twice"
installed="cmake git"
contains "$(plan run)" cmake && fail "an installed package installed again"

# The format check without its tool (every other one it uses is there) says what is missing.
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
for tool in dirname git xargs nproc grep cut sort sed rm; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
message=$(PATH=$bin /bin/bash "$root/scripts/check-format.sh" 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "format check passed without clang-format"
[[ "$message" == *"clang-format is not installed"* ]] || fail "format check said: '$message'"

[ "$failures" -eq 0 ] && echo "all script checks passed"
[ "$failures" -eq 0 ]
