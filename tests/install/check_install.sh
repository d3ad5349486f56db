#!/usr/bin/env bash
# The installed program: `cmake --install` into a staging folder (DESTDIR),
# then the file list, the validators of the desktop entry, the metainfo and
# the manual page, the icons' sizes, and the installed binary's --help.
#   check_install.sh <build folder> <application id> <version>
set -euo pipefail

build=$1 id=$2 version=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FEIL: $*" >&2; exit 1; }
source "$(dirname "$0")/private_home.sh"
private_home "$stage/private"

DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/root"

# Everything lies under usr/bin and usr/share, but the transfer library in the
# program's own folder under usr/lib: no other libraries, no headers or tests.
stray=$(cd "$root" && find . -type f ! -path './usr/bin/*' ! -path './usr/share/*' ! -path './usr/lib/*oppsett/oppsett-curl.so')
[[ -z "$stray" ]] || fail "installed outside usr/bin and usr/share: $stray"
[[ $(cd "$root/usr/bin" && ls | tr '\n' ' ') == "oppsett oppsett-ini " ]] \
  || fail "usr/bin holds other than oppsett and oppsett-ini: $(ls "$root/usr/bin")"

desktop="usr/share/applications/$id.desktop"
metainfo="usr/share/metainfo/$id.metainfo.xml"
man="usr/share/man/man1/oppsett.1.gz"
man_ini="usr/share/man/man1/oppsett-ini.1.gz"
completion="usr/share/bash-completion/completions/oppsett-ini"
wanted=(usr/bin/oppsett usr/bin/oppsett-ini "$man_ini" "$completion" "$desktop" "$metainfo" "$man" "usr/share/icons/hicolor/scalable/apps/$id.svg"
        usr/share/oppsett/translations/oppsett_nb.qm usr/share/doc/oppsett/copyright
        usr/share/doc/oppsett/changelog.gz usr/share/doc/oppsett/README.md.gz usr/share/doc/oppsett/SECURITY.md.gz)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do wanted+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for file in "${wanted[@]}"; do
  [[ -f "$root/$file" ]] || fail "not installed: $file"
done
for program in oppsett oppsett-ini; do
  [[ -x "$root/usr/bin/$program" ]] || fail "usr/bin/$program is not executable"
done

# Each PNG is as large as the folder it lies in says (width and height from
# the IHDR chunk, bytes 16 to 23).
for size in "${sizes[@]}"; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$png is no PNG"
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [[ "$w" == "$size" && "$h" == "$size" ]] || fail "$png is ${w}x${h}, not ${size}x${size}"
done

# The desktop entry: valid, no warnings; Exec names the installed binary with
# no field code; Icon names the installed icon.
out=$(desktop-file-validate "$root/$desktop" 2>&1) || fail "desktop-file-validate: $out"
if grep -E '(error|warning):' <<<"$out"; then fail "desktop-file-validate: $out"; fi
entry() { sed -n "s/^$1=//p" "$root/$desktop"; }
[[ $(entry Name) == "Bruker oppsett" ]] || fail "Name is '$(entry Name)'"
[[ $(entry Exec) == oppsett ]] || fail "Exec is '$(entry Exec)'"
[[ $(entry Icon) == "$id" ]] || fail "Icon is '$(entry Icon)'"
# Docks group the program's windows under the entry by the windows' class:
# Qt names the X window class after the program's file (its WM_CLASS instance).
[[ $(entry StartupWMClass) == oppsett ]] || fail "StartupWMClass is '$(entry StartupWMClass)'"
[[ -n $(entry GenericName) && -n $(entry Comment) ]] || fail "GenericName or Comment missing"

# The metainfo: valid without the network, its id and launchable the
# desktop entry's, its release the program's version.
out=$(appstreamcli validate --no-net --no-color "$root/$metainfo" 2>&1) || fail "appstreamcli validate: $out"
grep -q "<id>$id</id>" "$root/$metainfo" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/$metainfo" || fail "metainfo launchable is not $id.desktop"
grep -q "<release version=\"$version\"" "$root/$metainfo" || fail "metainfo release is not $version"
grep -q '<summary xml:lang="en">' "$root/$metainfo" || fail "metainfo has no English summary"
for url in homepage help bugtracker; do
  grep -q "<url type=\"$url\">https://" "$root/$metainfo" || fail "metainfo has no $url address"
done
[[ $(grep -c '<screenshot[ >]' "$root/$metainfo") -ge 2 ]] || fail "metainfo shows fewer than two screenshots"
grep -q '<release version="'"$version"'" date="[0-9-]*">' "$root/$metainfo" && grep -q '<li>' "$root/$metainfo" \
  || fail "metainfo has no release notes for $version"

# The documentation a packager and a user look for: the copyright in
# Debian's machine-readable form with the program's licence, the changelog
# in Debian's form with an entry for this version, the README.
copyright="$root/usr/share/doc/oppsett/copyright"
head -n1 "$copyright" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "copyright is not in the machine-readable format"
grep -qE '^License: [^ ]+$' "$copyright" || fail "copyright names no licence"
license=$(sed -n 's/^License: //p' "$copyright" | head -n1)
grep -q "<project_license>$license</project_license>" "$root/$metainfo" || fail "metainfo's licence is not $license"
zcat "$root/usr/share/doc/oppsett/changelog.gz" | dpkg-parsechangelog -l- -S Version | grep -qxF "$version" \
  || fail "changelog.gz has no entry for $version"
zcat "$root/usr/share/doc/oppsett/README.md.gz" | head -n1 | grep -q '^# Bruker oppsett' || fail "README.md.gz is not the README"

# The manual page: rendered by man without a warning, with every option,
# every section and the program's version.
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/$man" 2>"$stage/man.err") || fail "man -l failed: $(cat "$stage/man.err")"
[[ ! -s "$stage/man.err" ]] || fail "man --warnings: $(cat "$stage/man.err")"
for word in NAVN OVERSIKT BESKRIVELSE VALG FILER MILJØ AVSLUTNINGSSTATUS \
            --debug -install -ip --user --help --version TOVALDIR.INI oppsett.log \
            APPDATA USERNAME TEMP WINDIR "oppsett $version"; do
  grep -qF -- "$word" <<<"$page" || fail "the manual page lacks '$word'"
done

# oppsett-ini's manual page, checked alike.
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/$man_ini" 2>"$stage/man.err") || fail "man -l failed: $(cat "$stage/man.err")"
[[ ! -s "$stage/man.err" ]] || fail "man --warnings (oppsett-ini): $(cat "$stage/man.err")"
for word in NAVN OVERSIKT BESKRIVELSE KOMMANDOER VALG FILER MILJØ AVSLUTNINGSSTATUS \
            get set unset remove-section list sections path apply \
            --file --default --bool --int --raw --json --dry-run --wait --log --help TOVALDIR.INI "oppsett $version"; do
  grep -qF -- "$word" <<<"$page" || fail "the manual page of oppsett-ini lacks '$word'"
done

# The installed binary answers --help and --version with no display at all,
# and creates nothing: no maker folder, no settings file.
home="$stage/home"
mkdir "$home"
cd "$home"
help=$(env -i PATH=/usr/bin:/bin HOME="$home" "$root/usr/bin/oppsett" --help) || fail "oppsett --help exited with $?"
grep -q -- "--user NAVN" <<<"$help" || fail "oppsett --help: $help"
ver=$(env -i PATH=/usr/bin:/bin HOME="$home" "$root/usr/bin/oppsett" --version) || fail "oppsett --version exited with $?"
[[ "$ver" == "oppsett (Bruker oppsett) $version" ]] || fail "oppsett --version: $ver"
help=$(env -i PATH=/usr/bin:/bin HOME="$home" "$root/usr/bin/oppsett-ini" --help) || fail "oppsett-ini --help exited with $?"
grep -q -- "apply FIL" <<<"$help" || fail "oppsett-ini --help: $help"
[[ -z $(ls -A "$home") ]] || fail "--help created files: $(ls -A "$home")"
# The installed completion, sourced as bash-completion loads it.
bash -c 'source "$1"; complete -p oppsett-ini' _ "$root/$completion" >/dev/null || fail "the completion defines nothing for oppsett-ini"
echo "installed tree checked: ${#wanted[@]} files"
