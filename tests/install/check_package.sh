#!/usr/bin/env bash
# The Debian package: built by CPack into a folder of its own from what the
# build tree holds (never building: prebuilt.cmake says how), then its control
# fields, its dependencies (found by dpkg-shlibdeps) and its file
# list; unpacked into a private folder (never installed on this machine),
# where its binary answers --help.
#   check_package.sh <build folder> <application id> <version>
set -euo pipefail

build=$(realpath "$1") id=$2 version=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FEIL: $*" >&2; exit 1; }
source "$(dirname "$0")/private_home.sh"
private_home "$out/private"

here=$(cd "$(dirname "$0")" && pwd)
touch "$out/before"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake -D CPACK_PROJECT_CONFIG_FILE="$here/prebuilt.cmake" \
   -B "$out" >"$out/cpack.log" 2>&1) \
  || fail "cpack: $(cat "$out/cpack.log")"
debs=("$out"/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "cpack made no single .deb: $(ls "$out")"
deb=${debs[0]}
# Nothing was built meanwhile: no object or library is newer than the start.
built=$(find "$build" -path "$out" -prune -o -type f \( -name '*.o' -o -name '*.a' \) -newer "$out/before" -print)
[[ -z "$built" ]] || fail "cpack built while packaging: $built"
[[ $(basename "$deb") == "oppsett_${version}_$(dpkg --print-architecture).deb" ]] || fail "package file is $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == oppsett ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
names=$(sed 's/ ([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libcurl4 qt6-qpa-plugins \
           fonts-liberation2 fonts-liberation; do
  grep -qxF -- "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done

# The file list: what `make install` installs, under /usr, nothing else.
list=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
wanted=(./usr/bin/oppsett ./usr/bin/oppsett-ini ./usr/share/man/man1/oppsett-ini.1.gz
        ./usr/share/bash-completion/completions/oppsett-ini "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml"
        ./usr/share/man/man1/oppsett.1.gz "./usr/share/icons/hicolor/scalable/apps/$id.svg"
        ./usr/share/oppsett/translations/oppsett_nb.qm)
for size in 16 22 24 32 48 64 128 256; do wanted+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for file in "${wanted[@]}"; do
  grep -qxF -- "$file" <<<"$list" || fail "the package lacks $file"
done
stray=$(grep -vE '^\./usr/(bin|share)/|^\./usr/lib/([^/]+/)?oppsett/oppsett-curl\.so$' <<<"$list" || true)
[[ -z "$stray" ]] || fail "the package holds files outside /usr/bin and /usr/share: $stray"
dpkg-deb -c "$deb" | awk '$2 != "root/root" {bad=1; print} END {exit bad}' >&2 || fail "files not owned by root"

# lintian, as a Debian packager reads the package: no error (its warnings and
# infos are shown). Its profile's checks run on the .deb alone.
lintian_out=$(lintian --info --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[[ -z "$lintian_out" ]] || echo "$lintian_out"
if grep -E '^E: ' <<<"$lintian_out" >/dev/null; then fail "lintian finds errors"; fi

# Unpacked, not installed: the binary is stripped, runs and answers without
# a display.
dpkg-deb -x "$deb" "$out/root"
for program in oppsett oppsett-ini; do
  if readelf -S --wide "$out/root/usr/bin/$program" | grep -qF .debug_; then fail "the packaged $program is not stripped"; fi
done
env -i PATH=/usr/bin:/bin HOME="$out" "$out/root/usr/bin/oppsett" --version | grep -qxF "oppsett (Bruker oppsett) $version" \
  || fail "the packaged oppsett --version"
echo "package checked: $(basename "$deb"), Depends: $depends"
