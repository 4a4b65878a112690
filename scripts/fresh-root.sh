# Sourced by the checks that meet Quorrel the way a parent does, in a brand-new
# Debian 12 root (debootstrap); they run as root.
#   fresh_root FOLDER     makes the root (minbase bookworm from this machine's
#                         Debian mirror), mounts proc and devpts, starts no services
#   in_root COMMAND…      runs COMMAND inside with a clean environment
#                         (in the network namespace ROOT_NETNS when it is set)
#   root_cleanup          stops what runs inside, unmounts, removes the folder
# Extra mounts made under the root go in ROOT_MOUNTS to be undone too.

ROOT=""
ROOT_NETNS=""
ROOT_MOUNTS=()

debian_mirror() {
  local mirror
  mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -E '^(URIs:|deb )' | grep -oE 'https?://[^ ]+/debian/?( |$)' | head -1 | tr -d ' ' || true)
  echo "${mirror:-http://deb.debian.org/debian}"
}

root_cleanup() {
  [ -n "$ROOT" ] || return 0
  # Whatever was started inside is stopped before its file systems go.
  local pid m
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$ROOT" ] && kill -9 "$pid" 2>/dev/null
  done
  sleep 1
  for m in "${ROOT_MOUNTS[@]}" dev/pts proc; do
    mountpoint -q "$ROOT/$m" && umount "$ROOT/$m"
  done
  [ -n "$ROOT_NETNS" ] && ip netns delete "$ROOT_NETNS" 2>/dev/null
  for m in "${ROOT_MOUNTS[@]}" dev/pts proc; do
    mountpoint -q "$ROOT/$m" && return 0 # never remove through a mount
  done
  rm -rf --one-file-system "$ROOT"
}

fresh_root() {
  [ "$(id -u)" -eq 0 ] || { echo "Run as root (debootstrap, chroot)." >&2; exit 1; }
  command -v debootstrap >/dev/null || { apt-get update -q && apt-get install -y -q debootstrap; }
  ROOT=$(realpath -m "$1")
  root_cleanup
  local mirror
  mirror=$(debian_mirror)
  echo "== debootstrap bookworm from $mirror"
  debootstrap --variant=minbase bookworm "$ROOT" "$mirror" >/dev/null
  mount -t proc proc "$ROOT/proc"
  mount -t devpts devpts "$ROOT/dev/pts"
  printf '#!/bin/sh\nexit 101\n' >"$ROOT/usr/sbin/policy-rc.d" # no services start in here
  chmod 755 "$ROOT/usr/sbin/policy-rc.d"
}

in_root() {
  if [ -n "$ROOT_NETNS" ]; then
    ip netns exec "$ROOT_NETNS" chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
  else
    chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
  fi
}
