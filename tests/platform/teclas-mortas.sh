#!/usr/bin/env bash
# Types "Goiânia ã é ô ç" with the dead keys of the Brazilian ABNT2 layout into a text box of
# the Windows test program under Wine, on an X display of its own (the layout is the display's:
# the suite's shared display keeps its own), and passes when the box holds exactly that.
# Wine ties a prefix's desktop to the display its first program opened, so the program runs
# in a prefix of its own too ($WINEPREFIX-teclado), made on first use and ended here.
#
#   teclas-mortas.sh WINE-RUN PROGRAM.exe
set -euo pipefail
runner="$1"
program="$2"
# shellcheck source=../../scripts/windows/lib.sh
. "$(dirname "$runner")/lib.sh"
for tool in Xvfb setxkbmap xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "teclas-mortas: $tool not found; skipped"
    exit 0
  fi
done

# -noreset: the layout set below must outlive the moments when no client is connected.
exec 3< <(Xvfb -displayfd 1 -noreset -screen 0 800x600x24 2>/dev/null)
xvfb_pid=$!
read -r -t 20 display <&3
export DISPLAY=":$display"
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine}-teclado" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k 2>/dev/null || true; kill "$xvfb_pid" 2>/dev/null || true' EXIT
setxkbmap -model abnt2 -layout br
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w 2>/dev/null || true
fi

TALVO_TECLADO_REAL=1 QT_QPA_PLATFORM=windows "$runner" "$program" digitadoNoTeclado &
test_pid=$!
window=""
for _ in $(seq 1 300); do
  window="$(xdotool search --name '^Teclas mortas$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "teclas-mortas: the test window did not appear" >&2
  kill "$test_pid" 2>/dev/null || true
  exit 1
fi
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5
# G o i ^a n i a, then ~a, 'e, ^o (Shift and the tilde key) and the key of its own for ç.
xdotool key --delay 120 shift+g o i dead_circumflex a n i a space dead_tilde a space \
  dead_acute e space dead_circumflex o space ccedilla Return
wait "$test_pid"
