# Sourced by the checks that meet Quorrel the way a parent does, in a brand-new
# Debian root (debootstrap); they run as root.
#   fresh_root FOLDER [SUITE]
#                         makes the root (minbase SUITE, bookworm by default, from
#                         this machine's Debian mirror), mounts proc and devpts,
#                         starts no services
#   root_dev_mounts       also mounts /sys and a /dev/shm, for builds and tests inside
#   in_root COMMAND…      runs COMMAND inside with a clean environment
#                         (in the network namespace ROOT_NETNS when it is set)
#   root_cleanup          stops what runs inside, unmounts, removes the folder
#   root_attach FOLDER    takes up a root kept from an earlier run (mounts as above)
#   root_detach           stops what runs inside and unmounts, keeping the folder
# Whatever is mounted below the root when it is cleaned up is unmounted first.

ROOT=""
ROOT_NETNS=""

# DEBIAN_MIRROR when set, else the Debian mirror this machine's own sources name.
debian_mirror() {
  local mirror
  mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
    grep -E '^(URIs:|deb )' | grep -oE 'https?://[^ ]+/debian/?( |$)' | grep -v '/linux/debian' | head -1 | tr -d ' ' || true)
  echo "${DEBIAN_MIRROR:-${mirror:-http://deb.debian.org/debian}}"
}

# Mount points inside the root, from the whole mount table (a folder that is no
# mount point of its own must never stand for the file system it lies on).
mounts_below_root() {
  findmnt -rn -o TARGET 2>/dev/null | awk -v root="$ROOT/" 'index($0, root) == 1' || true
}

root_detach() {
  [ -n "$ROOT" ] || return 0
  # Whatever was started inside is stopped before its file systems go.
  local pid m
  for pid in $(ls /proc | grep -E '^[0-9]+$' || true); do
    if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$ROOT" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  done
  sleep 1
  # Every mount below the root, an earlier run's included, deepest first.
  for m in $(mounts_below_root | sort -r); do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
  if [ -n "$ROOT_NETNS" ]; then ip netns delete "$ROOT_NETNS" 2>/dev/null || true; fi
}

root_cleanup() {
  [ -n "$ROOT" ] || return 0
  root_detach
  if [ -n "$(mounts_below_root)" ]; then
    echo "Still mounted below $ROOT; not removed." >&2 # never remove through a mount
    return 0
  fi
  rm -rf --one-file-system "$ROOT"
}

fresh_root() {
  [ "$(id -u)" -eq 0 ] || { echo "Run as root (debootstrap, chroot)." >&2; exit 1; }
  command -v debootstrap >/dev/null || { apt-get update -q && apt-get install -y -q debootstrap; }
  ROOT=$(realpath -m "$1")
  local suite=${2:-bookworm}
  root_cleanup
  local mirror
  mirror=$(debian_mirror)
  echo "== debootstrap $suite from $mirror"
  # debootstrap keeps its own log in the root; it is shown when it fails.
  if ! debootstrap --variant=minbase "$suite" "$ROOT" "$mirror" >/dev/null; then
    tail -20 "$ROOT/debootstrap/debootstrap.log" >&2 2>/dev/null || true
    return 1
  fi
  root_mounts
  printf '#!/bin/sh\nexit 101\n' >"$ROOT/usr/sbin/policy-rc.d" # no services start in here
  chmod 755 "$ROOT/usr/sbin/policy-rc.d"
}

root_mounts() {
  mount -t proc proc "$ROOT/proc"
  mount -t devpts devpts "$ROOT/dev/pts"
}

root_attach() {
  [ "$(id -u)" -eq 0 ] || { echo "Run as root (chroot)." >&2; exit 1; }
  ROOT=$(realpath -m "$1")
  root_detach # what an interrupted run left mounted
  root_mounts
}

root_dev_mounts() {
  mkdir -p "$ROOT/sys" "$ROOT/dev/shm"
  mount -t sysfs sysfs "$ROOT/sys"
  mount -t tmpfs -o mode=1777 tmpfs "$ROOT/dev/shm"
}

in_root() {
  if [ -n "$ROOT_NETNS" ]; then
    ip netns exec "$ROOT_NETNS" chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
  else
    chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
  fi
}
