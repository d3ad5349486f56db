#!/usr/bin/env bash
# A newcomer's first ten minutes, checked by hand (never part of make test):
# a fresh minimal Debian 12 (debootstrap minbase) with only git and make, a
# clone of this repository's HEAD in it, and there, as the README says:
#   make run without a display   -> one line saying so
#   make test                    -> passes
#   make package                 -> the package, installed with apt-get,
#                                   answers --help and --version, and its
#                                   pages are pictured under Xvfb (with the
#                                   fonts it brings, and with DejaVu only)
#   apt-get remove               -> every file gone
# As root, with debootstrap (scripts/packages-fresh.txt):
#   bash scripts/fresh-debian.sh <folder outside the repository> [mirror]
# Everything runs in a mount namespace of its own (unshare -m), so the mounts
# the chroot needs go when it ends. Logs and pictures: <folder>/out.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
root=$(realpath -m "${1:?folder}")
mirror=${2:-http://deb.debian.org/debian}
case "$root/" in "$repo"/*) echo "fresh-debian: $root lies inside the repository" >&2; exit 2 ;; esac
[[ $(id -u) -eq 0 ]] || { echo "fresh-debian: run as root" >&2; exit 2; }

if [[ ! -x "$root/base/usr/bin/make" ]]; then
  mkdir -p "$root"
  debootstrap --variant=minbase --include=git,make,ca-certificates bookworm "$root/base" "$mirror"
fi
out="$root/out"
mkdir -p "$out"

# No service of a package installed in the chroot starts (cups-daemon would).
printf '#!/bin/sh\nexit 101\n' > "$root/base/usr/sbin/policy-rc.d"
chmod 755 "$root/base/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$root/base/etc/resolv.conf"

# The repository as committed (its HEAD), cloned.
rm -rf "$root/base/root/oppsett"
git clone -q --no-hardlinks "$repo" "$root/base/root/oppsett"

cat > "$root/base/root/check.sh" <<'CHECK'
#!/bin/bash
set -uo pipefail
export HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
cd /root/oppsett
step() { echo; echo "=== $*"; }
step "make run without a display"
make run > /out/make-run.log 2>&1; echo "make run: status $?"; tail -n 2 /out/make-run.log
step "make test"
make test > /out/make-test.log 2>&1; echo "make test: status $?"; tail -n 4 /out/make-test.log
step "make package, installed with apt-get"
make package > /out/make-package.log 2>&1; echo "make package: status $?"
deb=$(ls build/package/*.deb)
lintian "$deb" 2>&1 | grep -v 'root privileges'; echo "lintian: status ${PIPESTATUS[0]}"
apt-get install -y --no-install-recommends "./$deb" > /out/apt-install.log 2>&1; echo "apt-get install: status $?"
dpkg-deb -f "$deb" Depends
oppsett --version; oppsett --help | head -n 1
step "the installed program's pages"
bash scripts/install-deps.sh screenshot > /out/screenshot-deps.log 2>&1
SCREENSHOT_FONTS=dejavu bash scripts/screenshot.sh --pages /usr/bin/oppsett /out/pages-dejavu | tail -n 1
bash scripts/screenshot.sh --pages /usr/bin/oppsett /out/pages-installed | tail -n 1
step "apt-get remove"
apt-get remove -y oppsett > /out/apt-remove.log 2>&1; echo "apt-get remove: status $?"
dpkg -L oppsett 2>&1 | head -n 1
ls /usr/bin/oppsett /usr/lib/x86_64-linux-gnu/oppsett /usr/share/doc/oppsett 2>&1
CHECK
chmod 755 "$root/base/root/check.sh"

unshare -m --propagation private bash -c '
  set -e
  base=$1 out=$2
  mount -t proc proc "$base/proc"
  mount --rbind /dev "$base/dev"
  mount -t sysfs sys "$base/sys"
  mkdir -p "$base/out" "$base/tmp"
  mount --bind "$out" "$base/out"
  chroot "$base" /root/check.sh
' fresh "$root/base" "$out" 2>&1 | tee "$out/check.log"
