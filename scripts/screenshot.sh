#!/usr/bin/env bash
# Pictures of the real program under Xvfb, with a sample settings file in a
# temporary folder (the user's own files are never touched):
#   scripts/screenshot.sh [program] [output.png]        the first page ("Firma")
#   scripts/screenshot.sh --pages [program] [folder]    every page, folder/01-firma.png ...
# SCREENSHOT_FONTS=dejavu shows the program with only the fonts of a fresh
# Debian 12 (fonts-dejavu-core), SCREENSHOT_FONTS=liberation with those and
# Liberation; unset, with the machine's own fonts.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
pages=
if [[ "${1:-}" == --pages ]]; then
  pages=1
  shift
fi
program=$(realpath "${1:-$here/../build/src/app/oppsett}")
if [[ -n "$pages" ]]; then
  output=$(realpath -m "${2:-$here/../docs/pages}")
else
  output=$(realpath -m "${2:-$here/../docs/screenshot.png}")
fi

if [[ -z "${SCREENSHOT_INSIDE_X:-}" ]]; then
  exec env SCREENSHOT_INSIDE_X=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" ${pages:+--pages} "$program" "$output"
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

# The fonts: a fontconfig configuration of its own, with the system's rules
# but only the chosen fonts, and its cache in the temporary folder.
case "${SCREENSHOT_FONTS:-}" in
  "") ;;
  dejavu|liberation)
    mkdir -p "$tmp/fonts"
    for f in DejaVuSans DejaVuSans-Bold DejaVuSansMono DejaVuSansMono-Bold DejaVuSerif DejaVuSerif-Bold; do
      ln -s "/usr/share/fonts/truetype/dejavu/$f.ttf" "$tmp/fonts/"
    done
    if [[ "$SCREENSHOT_FONTS" == liberation ]]; then
      for f in /usr/share/fonts/truetype/liberation/*.ttf /usr/share/fonts/truetype/liberation2/*.ttf; do
        [[ -e "$f" ]] && ln -sf "$f" "$tmp/fonts/"
      done
    fi
    cat > "$tmp/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$tmp/fonts</dir>
  <cachedir>$tmp/fontcache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
CONF
    export FONTCONFIG_FILE="$tmp/fonts.conf"
    ;;
  *) echo "screenshot: SCREENSHOT_FONTS is dejavu or liberation, not '$SCREENSHOT_FONTS'" >&2; exit 2 ;;
esac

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
HOME="$tmp" APPDATA="$tmp/appdata" QT_QPA_PLATFORM=xcb "$program" &
pid=$!

title="Oppsett Dravelund CS versjon 4.98-364 30.01.2011 (init 5.13)"
id=
for _ in $(seq 100); do
  id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title" | awk 'NR == 1 {print $1}' || true)
  [[ -n "$id" ]] && break
  sleep 0.1
done
if [[ -z "$id" ]]; then
  echo "screenshot: the program's window did not appear" >&2
  exit 1
fi
sleep 1   # let it paint

# The window manager's frame is the top-level window that holds the program's window.
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
frame=$id
for _ in 1 2 3 4 5; do
  parent=$(xwininfo -tree -id "$frame" | awk '/Parent window id:/ {print $4}')
  [[ -z "$parent" || "$parent" == "$root" ]] && break
  frame=$parent
done
shoot() {
  mkdir -p "$(dirname "$1")"
  xwd -silent -id "$frame" | xwdtopnm 2>/dev/null | pnmtopng > "$1"
  echo "screenshot: $1"
}

if [[ -z "$pages" ]]; then
  shoot "$output"
  exit 0
fi

# Every page: the keyboard takes the focus from "O&k" past the other three
# buttons to the tab bar, whose right arrow brings each next page.
xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
sleep 0.5
xdotool key Tab Tab Tab Tab
sleep 0.3
names=(firma avdeling arbeid regnskap faktura utskrift tekster diverse databaser mapper system)
for i in "${!names[@]}"; do
  shoot "$output/$(printf '%02d' $((i + 1)))-${names[$i]}.png"
  xdotool key Right
  sleep 0.4
done
