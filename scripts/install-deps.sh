#!/usr/bin/env bash
# Installs the Debian packages the build needs (packages.txt) and those of the
# lists named as arguments (test: packages-test.txt, ...), when any is missing.
# As root: apt-get update and apt-get install. Otherwise: print the one sudo line and fail.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages.txt")
for extra in "$@"; do lists+=("$here/packages-$extra.txt"); done

wanted=()
for list in "${lists[@]}"; do
  while read -r pkg _; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    wanted+=("$pkg")
  done < "$list"
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
