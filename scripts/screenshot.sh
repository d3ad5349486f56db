#!/usr/bin/env bash
# Takes the README's screenshot: runs the real program under Xvfb with a sample
# settings file in a temporary folder and saves a PNG of its main window.
#   scripts/screenshot.sh [program] [output.png]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/src/app/oppsett}")
output=$(realpath -m "${2:-$here/../docs/screenshot.png}")

if [[ -z "${SCREENSHOT_INSIDE_X:-}" ]]; then
  exec env SCREENSHOT_INSIDE_X=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program" "$output"
fi

tmp=$(mktemp -d)
pid=
wm=
cleanup() {
  local rc=$?
  for p in $pid $wm; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$tmp"
  exit "$rc"
}
trap cleanup EXIT

mkdir -p "$tmp/work" "$tmp/appdata"
# The settings file is code page 1252 with CR LF, as the suite writes it.
iconv -f UTF-8 -t CP1252 <<'INI' | sed 's/$/\r/' > "$tmp/work/TOVALDIR.INI"
[STANDARD]
Firma_Navn=Fjordlys Elektro AS
Firma_PostAdresse=Postboks 214
Firma_GateAdresse=Strandgata 12
Firma_PostNr=6800
Firma_PostSted=Førde
Firma_Epost=post@fjordlys.example
Firma_Telefon=57 72 10 00
Firma_Telefax=57 72 10 01
Firma_Mobil=901 23 456
Firma_OrgNr=NO 987 654 321 MVA
Firma_KontoNr=3705.12.34567
Brukernavn=KH
FulltNavn=Kari Haugland
Arbeid_ArbeidstidStart=07:30
Arbeid_ArbeidstidSlutt=15:30
INI

# A window manager draws the title bar with the window's caption.
HOME="$tmp" openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1

cd "$tmp/work"
APPDATA="$tmp/appdata" QT_QPA_PLATFORM=xcb "$program" &
pid=$!

title="Oppsett Dravelund CS versjon 4.98-364 30.01.2011 (init 5.13)"
id=
for _ in $(seq 100); do
  id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title" | awk '{print $1}' | head -n1 || true)
  [[ -n "$id" ]] && break
  sleep 0.1
done
if [[ -z "$id" ]]; then
  echo "screenshot: the program's window did not appear" >&2
  exit 1
fi
sleep 1   # let it paint

# The window manager's frame is the top-level window that holds the program's window.
root=$(xwininfo -root | awk '/Window id:/ {print $4; exit}')
frame=$id
for _ in 1 2 3 4 5; do
  parent=$(xwininfo -tree -id "$frame" | awk '/Parent window id:/ {print $4; exit}')
  [[ -z "$parent" || "$parent" == "$root" ]] && break
  frame=$parent
done

mkdir -p "$(dirname "$output")"
xwd -silent -id "$frame" | xwdtopnm 2>/dev/null | pnmtopng > "$output"
echo "screenshot: $output"
