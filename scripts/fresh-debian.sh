#!/usr/bin/env bash
# A newcomer's first ten minutes, checked by hand (never part of make test),
# in fresh minimal Debian 12 systems (debootstrap minbase, git and make only):
#  1. the developer's: a clone of this repository's HEAD, and as the README
#     says, make run without a display (one line saying so), make test,
#     make package;
#  2. the user's: a second fresh system that gets only that package, with
#     apt-get; its --help and --version, a picture of every page of the
#     installed program under Xvfb (with the fonts the package brings, and
#     with DejaVu only), and apt-get remove, after which none of its files
#     is left.
# As root, with debootstrap (scripts/packages-fresh.txt):
#   bash scripts/fresh-debian.sh <folder outside the repository> [mirror]
# Each system runs in a mount namespace of its own (unshare -m), so the mounts
# it needs go when it ends, and no service starts in it. Logs and pictures:
# <folder>/out.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
root=$(realpath -m "${1:?folder}")
mirror=${2:-http://deb.debian.org/debian}
case "$root/" in "$repo"/*) echo "fresh-debian: $root lies inside the repository" >&2; exit 2 ;; esac
[[ $(id -u) -eq 0 ]] || { echo "fresh-debian: run as root" >&2; exit 2; }

if [[ ! -x "$root/pristine/usr/bin/make" ]]; then
  mkdir -p "$root"
  rm -rf "$root/pristine"
  debootstrap --variant=minbase --include=git,make,ca-certificates bookworm "$root/pristine" "$mirror"
  printf '#!/bin/sh\nexit 101\n' > "$root/pristine/usr/sbin/policy-rc.d"
  chmod 755 "$root/pristine/usr/sbin/policy-rc.d"
fi
out="$root/out"
rm -rf "$out"
mkdir -p "$out"

# A fresh copy of the pristine system, with a script to run in it.
fresh() {
  rm -rf "${root:?}/$1"
  cp -a "$root/pristine" "$root/$1"
  cp /etc/resolv.conf "$root/$1/etc/resolv.conf"
  cat > "$root/$1/root/check.sh"
  chmod 755 "$root/$1/root/check.sh"
}
run() {
  unshare -m --propagation private bash -c '
    set -e
    base=$1 out=$2
    mount -t proc proc "$base/proc"
    mount --rbind /dev "$base/dev"
    mount -t sysfs sys "$base/sys"
    mkdir -p "$base/out"
    mount --bind "$out" "$base/out"
    chroot "$base" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive /root/check.sh
  ' fresh "$root/$1" "$out" 2>&1 | tee -a "$out/check.log"
}

# 1. The developer's system: the repository as committed (its HEAD), cloned.
fresh developer <<'CHECK'
#!/bin/bash
set -uo pipefail
cd /root/oppsett
step() { echo; echo "=== $*"; }
step "developer: make run without a display"
make run > /out/make-run.log 2>&1; echo "make run: status $?"; tail -n 2 /out/make-run.log
step "developer: make test"
make test > /out/make-test.log 2>&1; echo "make test: status $?"; tail -n 3 /out/make-test.log
step "developer: make package"
make package > /out/make-package.log 2>&1; echo "make package: status $?"
cp build/package/*.deb /out/
lintian /out/*.deb 2>&1 | grep -v 'root privileges'; echo "lintian: status ${PIPESTATUS[0]}"
CHECK
git clone -q --no-hardlinks "$repo" "$root/developer/root/oppsett"
run developer

# 2. The user's system: the package alone.
fresh user <<'CHECK'
#!/bin/bash
set -uo pipefail
step() { echo; echo "=== $*"; }
step "user: apt-get install of the package alone"
apt-get update > /out/user-apt.log 2>&1
before=$(dpkg-query -W -f='${Package}\n' | sort)
apt-get install -y --no-install-recommends /out/oppsett_*.deb >> /out/user-apt.log 2>&1; echo "apt-get install: status $?"
echo "packages it brought: $(comm -13 <(echo "$before") <(dpkg-query -W -f='${Package}\n' | sort) | wc -l)"
oppsett --version; oppsett --help | head -n 1
env -u DISPLAY oppsett; echo "oppsett without a display: status $?"
step "user: every page of the installed program, under Xvfb"
# The tools that take the pictures, from the repository's own list.
apt-get install -y --no-install-recommends $(grep -v '^#' /root/packages-screenshot.txt) >> /out/user-apt.log 2>&1
fc-list : family | sort -u | tr '\n' ' '; echo
bash /root/screenshot.sh --pages /usr/bin/oppsett /out/pages-installed | tail -n 1
SCREENSHOT_FONTS=dejavu bash /root/screenshot.sh --pages /usr/bin/oppsett /out/pages-dejavu | tail -n 1
step "user: apt-get remove"
files=$(dpkg -L oppsett | while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
apt-get remove -y oppsett >> /out/user-apt.log 2>&1; echo "apt-get remove: status $?"
left=0
for f in $files; do [[ -e "$f" ]] && { echo "left: $f"; left=1; }; done
[[ $left -eq 0 ]] && echo "every one of its $(wc -w <<<"$files") files is gone"
CHECK
cp "$here/screenshot.sh" "$here/packages-screenshot.txt" "$root/user/root/"
run user
