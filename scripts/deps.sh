#!/usr/bin/env bash
# Installs the Debian packages that are missing. Safe to run again.
#   bash scripts/deps.sh           what building and running the application needs (packages.txt)
#   bash scripts/deps.sh --tests   that, and what the tests need (packages-test.txt)
# A sound server that is already there is never replaced (sound_server_package below).
set -euo pipefail
deps_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The packages a list names, without comments and blank lines.
list_packages() {
  sed -e 's/#.*//' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$1"
}

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

has_command() {
  command -v "$1" >/dev/null
}

# The one place that decides the sound server: prints the package to add, or nothing. The client
# library speaks to PulseAudio and to PipeWire's pulse server alike. Where PipeWire plays the sound
# (its ALSA side is there), installing the PulseAudio daemon would remove it, so PipeWire gets its
# own pulse server instead; the PulseAudio daemon comes only to a machine with no sound server.
sound_server_package() {
  if is_installed pulseaudio || is_installed pipewire-pulse; then return 0; fi
  local p
  for p in pipewire-audio pipewire-alsa pipewire-audio-client-libraries; do
    if is_installed "$p"; then
      echo pipewire-pulse
      return 0
    fi
  done
  echo pulseaudio
}

# The tests also run the sound-server tests on a private PipeWire beside a private PulseAudio. Its
# packages come with the tests unless the machine's sound server is the PulseAudio daemon: a second
# pulse server would compete with it for the user's session.
pipewire_twin_packages() {
  if is_installed pulseaudio && ! is_installed pipewire-pulse; then return 0; fi
  printf '%s\n' pipewire wireplumber pipewire-pulse
}

# What is missing for "run" or "tests", one package a line.
missing_packages() {
  local lists=("$deps_dir/packages.txt")
  [ "$1" = tests ] && lists+=("$deps_dir/packages-test.txt")
  local p
  {
    cat "${lists[@]}" | list_packages /dev/stdin
    sound_server_package
    if [ "$1" = tests ]; then pipewire_twin_packages; fi
    # Debian's nodejs comes without npm; other nodejs builds bundle it and conflict with the package.
    if [ "$1" = tests ] && ! has_command npm; then echo npm; fi
  } | awk '!seen[$0]++' | while read -r p; do
    is_installed "$p" || echo "$p"
  done
}

main() {
  local what=run
  case "${1:-}" in
    "") ;;
    --tests) what=tests ;;
    *)
      echo "usage: deps.sh [--tests]" >&2
      exit 2
      ;;
  esac
  local missing
  mapfile -t missing < <(missing_packages "$what")
  [ ${#missing[@]} -gt 0 ] || return 0
  export DEBIAN_FRONTEND=noninteractive
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Sourced (by its test), it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
