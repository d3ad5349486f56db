#!/usr/bin/env bash
# The installed program's libcurl. The program is not linked against libcurl:
# it opens its transfer library (oppsett-curl.so, which is) on the first
# transfer. Checked in a staged install (cmake --install into a private
# folder):
#  - the program, and every library it is linked against, names no libcurl,
#    so a start of the program maps none;
#  - the transfer library is installed in the program's own folder under lib
#    and names libcurl by the run-time name of libcurl's run-time package
#    (libcurl4's file, whose SONAME it is), never by the development
#    package's libcurl.so, which a user's machine lacks;
#  - the staged program, started with no display (offscreen), opens that very
#    transfer library and libcurl from libcurl4 once its window is up.
#   check_transfer_library.sh <build folder>
set -euo pipefail

build=$1
stage=$(mktemp -d)
pid=
cleanup() {
  [[ -n "$pid" ]] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  rm -rf "$stage"
}
trap cleanup EXIT
fail() { echo "FEIL: $*" >&2; exit 1; }

DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >/dev/null
program="$stage/root/usr/bin/oppsett"
mapfile -t libraries < <(find "$stage/root/usr/lib" -name 'oppsett-curl.so')
[[ ${#libraries[@]} -eq 1 ]] || fail "the transfer library is installed ${#libraries[@]} times: ${libraries[*]}"
library=${libraries[0]}
[[ "$library" == "$stage/root/usr/lib/"*oppsett/oppsett-curl.so ]] || fail "the transfer library lies at ${library#"$stage/root"}"

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
# No run path is installed: the program finds its library from where it lies.
if readelf -d "$program" "$library" | grep -E 'R(UN)?PATH'; then fail "an installed file has a run path"; fi

# The program and what it is linked against name no libcurl.
if needed "$program" | grep -i curl; then fail "the program is linked against libcurl"; fi
if ldd "$program" | grep -i curl; then fail "a library the program is linked against brings libcurl"; fi

# The transfer library's libcurl is the file of libcurl4, by its SONAME.
curl=$(needed "$library" | grep '^libcurl' || true)
[[ $(wc -l <<<"$curl") -eq 1 && -n "$curl" ]] || fail "the transfer library names libcurl as '$curl'"
runtime=$(dpkg -L libcurl4 | grep -E "/$curl\$" | head -n1 || true)
[[ -n "$runtime" ]] || fail "$curl is not a file of libcurl4: $(dpkg -L libcurl4 | grep '\.so' | tr '\n' ' ')"
soname=$(readelf -d "$runtime" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ "$curl" == "$soname" ]] || fail "the transfer library names $curl, libcurl4's SONAME is $soname"

# The staged program opens that library, and libcurl with it, a second after
# its window is up; it transfers nothing.
home="$stage/home"
mkdir -p "$home/work"
cd "$home/work"
env -i PATH=/usr/bin:/bin HOME="$home" APPDATA="$home/appdata" QT_QPA_PLATFORM=offscreen "$program" \
  >"$stage/out.log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  grep -qF "$library" "/proc/$pid/maps" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "the staged program ended: $(cat "$stage/out.log")"
  sleep 0.1
done
grep -qF "$library" "/proc/$pid/maps" || fail "the staged program did not open ${library#"$stage/root"}: $(cat "$stage/out.log")"
mapped=$(awk '$6 ~ /libcurl/ {print $6}' "/proc/$pid/maps" | sort -u)
[[ -n "$mapped" ]] || fail "the staged program opened its transfer library but no libcurl"
owner=$(dpkg -S "$(realpath "$mapped")" 2>/dev/null | cut -d: -f1 || true)
[[ "$owner" == libcurl4 ]] || fail "the program maps $mapped, which belongs to '$owner', not libcurl4"
echo "transfer library checked: ${library#"$stage/root"} needs $curl ($runtime, libcurl4)"
