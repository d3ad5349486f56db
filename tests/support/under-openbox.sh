#!/usr/bin/env bash
# Runs a test program on an X display of its own (Xvfb, on a free display
# number) under the openbox window manager, and takes both away afterwards.
#   tests/support/under-openbox.sh <program> [arguments...]
# The program runs on Qt's xcb platform, with OPPSETT_TEST_WM=openbox set so
# that it knows a window manager stacks its windows.
set -euo pipefail

# Xvfb needs a /tmp it may write (its sockets, the keymaps it compiles). Where
# /tmp is read-only (a sandbox that keeps a run's writes in its own folder),
# the run gets a /tmp of its own in a private mount namespace: a fresh tmpfs,
# with every entry of the old /tmp (but its X sockets) bound back in place, so
# that a build, a TMPDIR or a sandbox's own folder below /tmp stay as they were.
if [[ -z "${UNDER_OPENBOX_OWN_TMP:-}" ]] && ! [[ -w /tmp && -w /tmp/.X11-unix ]]; then
  export UNDER_OPENBOX_OWN_TMP=1
  exec "${PRIVATE_MOUNTS_EXE:?}" bash -c '
    set -e
    old=/mnt
    [[ -d $old ]] || old=/media
    mount --rbind /tmp "$old"
    mount -t tmpfs -o mode=1777 tmpfs /tmp
    shopt -s dotglob nullglob
    for entry in "$old"/*; do
      name=${entry#"$old"/}
      [[ $name == .X11-unix || -L $entry ]] && continue
      # (others write /tmp meanwhile: an entry gone in between is left out)
      if [[ -d $entry ]]; then mkdir "/tmp/$name"; else : > "/tmp/$name"; fi
      mount --rbind "$entry" "/tmp/$name" 2>/dev/null || rmdir "/tmp/$name" 2>/dev/null || rm -f "/tmp/$name"
    done
    umount -l "$old"
    exec bash "$0" "$@"' "$0" "$@"
fi

tmp=$(mktemp -d)
xvfb=
wm=
cleanup() {
  local rc=$?
  for p in $wm $xvfb; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$tmp"
  exit "$rc"
}
trap cleanup EXIT

# openbox keeps a log in its cache folder: HOME and the XDG folders are the run's own.
source "$(dirname "$0")/../install/private_home.sh"
private_home "$tmp/private"

# Xvfb picks a free display and writes its number to the descriptor given.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [[ -s "$tmp/display" ]] && break
  sleep 0.05
done
if [[ ! -s "$tmp/display" ]]; then
  echo "under-openbox: Xvfb did not start" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"

openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
wm=$!
# The window manager is up once it has announced itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "under-openbox: openbox did not start" >&2
  cat "$tmp/openbox.log" >&2
  exit 1
fi

# Under AddressSanitizer (make check-asan): Qt's xcb platform has libxkbcommon
# copy atom names out of X replies with strndup, whose names are not ended by
# a NUL; the sanitizer's strndup check then reads one byte past the reply and
# reports it. Only that check is left out; every other one stays.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:intercept_strndup=0"
fi

QT_QPA_PLATFORM=xcb OPPSETT_TEST_WM=openbox "$@"
