#!/usr/bin/env bash
# The scan against Debian's real avahi-daemon, in a network namespace of the
# test's own (two veth interfaces, nothing leaves it) with a bus of its own in
# the system bus's place: a TV with wireless debugging heard on both
# interfaces, 64 Cast names whose host has no address, and the bus and daemon
# restarted between two scans. Needs root, unshare and avahi-daemon; else skipped.
#   bash RealAvahiScanTest.sh <tst_scan>
set -uo pipefail
scan=$1
if [ "${1:-}" != --inside ]; then
  [ "$(id -u)" -eq 0 ] || { echo "not root: skipped"; exit 77; }
  command -v avahi-daemon >/dev/null && command -v avahi-publish >/dev/null \
    || { echo "avahi-daemon or avahi-publish is not installed: skipped"; exit 77; }
  unshare --net --mount --pid --fork true 2>/dev/null || { echo "no namespaces here: skipped"; exit 77; }
  exec unshare --net --mount --pid --fork bash "$0" --inside "$scan"
fi
scan=$2
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
mount -t tmpfs none /run && mkdir -p /run/avahi-daemon || exit 77
ip link set lo up
for i in 0 1; do
  ip link add "d$i" type veth peer name "p$i" || { echo "no veth here: skipped"; exit 77; }
  ip link set "p$i" up && ip link set "d$i" multicast on && ip link set "d$i" up
  ip addr add "10.7$i.0.1/24" dev "d$i"
done
cat > "$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/><allow user="*"/>
  </policy>
</busconfig>
CONF
printf '[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=d0,d1\nenable-dbus=yes\n[publish]\npublish-workstation=no\npublish-hinfo=no\n' \
  > "$work/avahi.conf"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus" BR_AVAHI_BUS="unix:path=$work/bus"

up() {
  rm -f "$work/bus"
  dbus-daemon --config-file="$work/bus.conf" --nofork >"$work/dbus.log" 2>&1 &
  bus=$!
  for _ in $(seq 50); do [ -S "$work/bus" ] && break; sleep 0.1; done
  avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits >"$work/avahi.log" 2>&1 &
  daemon=$!
  for _ in $(seq 50); do grep -q "Server startup complete" "$work/avahi.log" && break; sleep 0.1; done
  avahi-publish -s "客厅电视" _androidtvremote2._tcp 6466 >/dev/null 2>&1 &
  avahi-publish -s "adb-ZX1-abc123" _adb-tls-connect._tcp 41234 v=1 >/dev/null 2>&1 &
  avahi-publish -s "adb-ZX1-abc123" _adb-tls-pairing._tcp 37123 v=1 >/dev/null 2>&1 &
  for i in $(seq 64); do
    avahi-publish -s -H "gone$i.local" "Chromecast-$i" _googlecast._tcp 8009 >/dev/null 2>&1 &
  done
  sleep 2 # the names are established
}

up
export QRL_REAL_AVAHI="$work"
"$scan" realAvahi &
test=$!
# The test asks for the restart by a file, and waits for the answer.
for _ in $(seq 300); do
  [ -e "$work/restart" ] && break
  kill -0 $test 2>/dev/null || break
  sleep 0.1
done
if [ -e "$work/restart" ]; then
  kill $(jobs -p | grep -vx "$test") 2>/dev/null
  sleep 0.3
  up
  touch "$work/restarted"
fi
wait $test
status=$?
[ "$status" -eq 0 ] || { echo "== bus"; cat "$work/dbus.log"; echo "== avahi"; cat "$work/avahi.log"; }
exit $status
