#!/usr/bin/env bash
# The Debian package end to end: build it with scripts/package, check it with lintian and the
# desktop-entry and AppStream validators, unpack it into a scratch root and start the unpacked
# program under xvfb-run with a scratch HOME and no TALVO_DATA_DIR. Being a packaged build, it
# must create its database in the per-user data folder, not beside its executable, even when
# run by root, who can write there.
#
#   tst_package.sh <repository> <work folder>
set -euo pipefail
repo="$1"
work="$2"
build="$work/build"
root="$work/root"
home="$work/home"
runtime="$work/runtime"
app_id=br.app.talvo.Talvo

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "--- $* ($(date +%T))"; }

# The program we start, and the process group it runs in (its own, so all of it can be ended).
pgid=""
stop_program() {
  [ -n "$pgid" ] || return 0
  # End the program itself first so that xvfb-run can stop its X server and clean up.
  local pid
  for pid in $(ps -o pid=,comm= -g "$pgid" 2>/dev/null | awk '$2 == "talvo" {print $1}'); do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for _ in $(seq 50); do
    ps -o pid= -g "$pgid" >/dev/null 2>&1 || break
    sleep 0.2
  done
  kill -KILL -- "-$pgid" 2>/dev/null || true
  pgid=""
}
trap stop_program EXIT

rm -rf "$root" "$home" "$runtime"
mkdir -p "$root" "$home" "$runtime"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"

step "building the package"
deb="$(TALVO_SKIP_DEPS=1 "$repo/scripts/package" "$build")"
[[ "$(basename "$deb")" =~ ^talvo_[0-9][0-9.]*_amd64\.deb$ ]] || fail "unexpected package name $deb"

step "lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors"

step "contents"
dpkg -x "$deb" "$root"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for dep in libqt6widgets6 libsqlite3-0 qt6-qpa-plugins fonts-liberation2; do
  [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep"
done
share="$root/usr/share"
for f in "$root/usr/bin/talvo" "$root/usr/bin/talvo-cli" "$share/talvo/lang/pt-br/captions.txt" \
         "$share/applications/$app_id.desktop" "$share/metainfo/$app_id.metainfo.xml" \
         "$share/icons/hicolor/scalable/apps/$app_id.svg" "$share/man/man1/talvo.1.gz" \
         "$share/man/man1/talvo-cli.1.gz" "$share/doc/talvo/copyright"; do
  [ -s "$f" ] || fail "missing from the package: ${f#$root}"
done
for n in 16 32 48 64 128 256 512; do
  png="$share/icons/hicolor/${n}x${n}/apps/$app_id.png"
  [ -s "$png" ] || fail "missing icon ${png#$root}"
  size="$(identify -format '%wx%h' "$png")"
  [ "$size" = "${n}x${n}" ] || fail "icon ${n}x${n} is $size"
done

step "the command-line program"
payload="$("$root/usr/bin/talvo-cli" payload --chave ana@exemplo.com --nome Ana --cidade Rio \
  --id X1)" || fail "talvo-cli payload failed"
[[ "$payload" == 000201*6304???? ]] || fail "talvo-cli payload printed: $payload"

step "desktop entry and AppStream metadata"
desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli"

step "starting the installed program"
log="$work/talvo.log"
# A new session gives the program, xvfb-run and its X server one process group of their own.
env -u TALVO_DATA_DIR -u QT_QPA_PLATFORM -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u DISPLAY \
  -u WAYLAND_DISPLAY HOME="$home" XDG_RUNTIME_DIR="$runtime" \
  setsid xvfb-run -a -s "-screen 0 1280x1024x24" "$root/usr/bin/talvo" >"$log" 2>&1 &
pgid=$!

expected="$home/.local/share/Talvo/talvo.db"
for _ in $(seq 300); do
  [ -s "$expected" ] && break
  ps -o pid= -p "$pgid" >/dev/null 2>&1 || break
  sleep 0.2
done
if [ ! -s "$expected" ]; then
  cat "$log" >&2
  find "$home" "$root/usr/bin" >&2
  fail "no database at ${expected#$work/} after starting the program"
fi
[ ! -e "$root/usr/bin/talvo.db" ] || fail "the program wrote its database beside the executable"
ps -o pid= -p "$pgid" >/dev/null 2>&1 || { cat "$log" >&2; fail "the program did not keep running"; }
stop_program
step "done"
