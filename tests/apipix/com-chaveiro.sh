#!/bin/sh
# com-chaveiro.sh <programa> [args...]: runs the program in a D-Bus session of its own with a
# real Secret Service (gnome-keyring, unlocked with a test password) and a scratch home, as a
# desktop session would have; nothing touches the user's own keyring.
set -eu
casa=$(mktemp -d)
trap 'rm -rf "$casa"' EXIT
export HOME="$casa" XDG_DATA_HOME="$casa/.local/share" XDG_RUNTIME_DIR="$casa/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
  eval "$(printf "senha-de-teste" | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  export GNOME_KEYRING_CONTROL
  exec "$@"' sh "$@"
