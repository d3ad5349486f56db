#!/usr/bin/env bash
# make test: every test of a build folder with CTest on Qt's offscreen
# platform, then two looks at the run as a whole.
#  - The test rows Qt Test skipped: counted and named with their reasons, from
#    each test's whole output in CTest's log. A skip fails nothing, but is
#    never silent.
#  - The home of whoever runs the tests: CTest runs with HOME and the XDG
#    folders in an empty folder, which must still be empty afterwards (each
#    test program makes a home of its own, tests/support/private_home.cpp).
# The run's temporary files lie in a folder of its own (TMPDIR), which each
# test leaves as it found it and which goes at the end.
#   run_tests.sh <build folder> [ctest options...]
set -uo pipefail

build=$(realpath "$1")
shift
run=$(mktemp -d "${TMPDIR:-/tmp}/oppsett-tests-XXXXXX") || exit 1
trap 'rm -rf --one-file-system "$run"' EXIT
# Tests run children as other users in folders of their own under TMPDIR:
# they must be able to pass through the run's folder (not to list it).
chmod 711 "$run"
home=$run/home
mkdir -p "$home" "$run/tmp"
mkdir -m 700 "$home/.runtime"

log=$build/Testing/Temporary/LastTest.log
rm -f "$log"
(
  cd "$build" || exit 1
  export HOME=$home TMPDIR=$run/tmp QT_QPA_PLATFORM=offscreen \
         XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state \
         XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/.runtime
  exec ctest "$@"
)
status=$?

# "SKIP   : Class::function(row) reason", inside the output of the test named
# by the "n/N Test: name" line before it.
skips=()
if [[ -f "$log" ]]; then
  mapfile -t skips < <(awk '/^[0-9]+\/[0-9]+ Test: / { test = $3 }
                            /^SKIP   : / { sub(/^SKIP   : /, ""); print test ": " $0 }' "$log")
fi
echo "Skipped test rows: ${#skips[@]}"
for skip in "${skips[@]}"; do echo "  $skip"; done

written=$(cd "$home" && find . -mindepth 1 ! -path ./.runtime | sort)
if [[ -n "$written" ]]; then
  echo "FEIL: the tests wrote into the home of whoever runs them:" >&2
  sed 's|^\./|  ~/|' <<<"$written" >&2
  status=1
fi
left=$(cd "$run/tmp" && find . -mindepth 1 -maxdepth 2 | sort)
if [[ -n "$left" ]]; then
  echo "FEIL: the tests left files in their temporary folder:" >&2
  sed 's|^\./|  $TMPDIR/|' <<<"$left" >&2
  status=1
fi
exit $status
