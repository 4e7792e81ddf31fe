#!/usr/bin/env bash
# The README's test command on a machine that has nothing yet: builds a minimal Debian 12
# (debootstrap --variant=minbase bookworm) in a scratch folder, clones the committed HEAD of
# this checkout into it and runs .ci/run there as root, as CI does. Prints how long it took.
#
#   scripts/fresh-machine.sh [--keep]
#
# The chroot is always a new folder under /var/tmp that this script makes itself: it takes
# no folder, so that its clean-up can never remove anything else. --keep leaves the chroot
# in place afterwards, to look around in it; otherwise it is removed. Needs root
# (debootstrap, chroot, mounts) and installs debootstrap when it is missing. Exit status:
# that of .ci/run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

keep=0
if [ "${1:-}" = "--keep" ]; then
  keep=1
  shift
fi
if [ $# -ne 0 ]; then
  echo "usage: scripts/fresh-machine.sh [--keep] (the chroot goes in a new folder under /var/tmp)" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine: needs root (debootstrap, chroot and mounts)" >&2
  exit 2
fi
if ! command -v debootstrap >/dev/null; then
  echo "Installing: debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

root=$(mktemp -d /var/tmp/kel-fresh-XXXXXX)
# The chroot's own /: mktemp makes it for root alone, and the tests run programs as other
# users too.
chmod 0755 "$root"
head=$(git -C "$top" rev-parse HEAD)
mounted=()

cleanup() {
  local status=$?
  # Whatever was started inside and is still running keeps the mounts busy.
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    if [ "$(readlink "$link" 2>/dev/null)" = "$root" ]; then
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -lR "${mounted[i]}" || true
  done
  if [ "$keep" -eq 0 ]; then
    rm -rf --one-file-system "$root"
  else
    echo "fresh-machine: the chroot stays in $root"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started=$(date +%s)
echo "== debootstrap --variant=minbase bookworm into $root"
debootstrap --variant=minbase bookworm "$root" >"$root.debootstrap.log" 2>&1 ||
  { tail -30 "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"
made=$(date +%s)

echo "== cloning $head into the chroot"
git clone -q --no-local "$top" "$root/work/kel"
git -C "$root/work/kel" checkout -q --detach "$head"

mount -t proc proc "$root/proc"
mounted+=("$root/proc")
mount -t sysfs sysfs "$root/sys"
mounted+=("$root/sys")
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mounted+=("$root/dev")
cp /etc/resolv.conf "$root/etc/resolv.conf"

echo "== .ci/run inside"
status=0
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  CI=true LANG=C.UTF-8 /bin/bash -c 'cd /work/kel && bash .ci/run' </dev/null || status=$?
ended=$(date +%s)

echo "fresh-machine: .ci/run exited with $status; the chroot took $((made - started)) s," \
  "the run $((ended - made)) s, $((ended - started)) s in all"
exit "$status"
