#!/usr/bin/env bash
# Finding a TV through Debian's real avahi-daemon: two network namespaces of
# this run, a daemon and a bus of its own in each, the "pc" on two interfaces
# of the "tv"'s network (real_avahi/world.sh). The "tv" side announces what a
# TV on Android TV 14 with wireless debugging on announces, plus what real
# homes add: 64 Cast names and a few others whose host has no address (each
# resolve of them fails after Avahi's own time-out) and a hundred _adb._tcp
# services of one other host. The "pc" side runs tst_real_avahi (the app's
# browser) against its own daemon; when the program leaves the file named in
# QRL_AVAHI_RESTART, the pc's bus and daemon are restarted and the file is
# removed. Exit 77 where namespaces cannot be made. Nothing is left behind:
# namespaces, processes and files go with the run, whatever its outcome.
#
#   bash tests/RealAvahiTest.sh build/bin/tst_real_avahi [test function...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:?usage: RealAvahiTest.sh TST_REAL_AVAHI [test function...]}
shift
program=$(realpath "$program")
# ip and avahi-daemon live in sbin, which not every caller's PATH has.
export PATH="$PATH:/usr/sbin:/sbin"

. "$here/real_avahi/world.sh"
world_can
trap world_down EXIT
trap 'exit 130' INT TERM HUP

world_up
echo "namespaces $world_tv_ns ($world_tv_address) and $world_pc_ns (${world_pc_addresses[*]})"

connect_port=$(( 37000 + RANDOM % 900 ))
pairing_port=$(( connect_port + 1 ))
flood_address="$world_net.3"
flood_count=100
# type/name of each service announced for a host that has no address.
unresolvable="_googlecast._tcp/Chromecast-nohost-4f2a;_androidtvremote2._tcp/卧室电视;_adb-tls-connect._tcp/adb-GHOST0001-Qw3rTy"
for i in $(seq 64); do unresolvable+=";_googlecast._tcp/Chromecast-gone-$i"; done

# What the tv side's daemon announces of its own from the start: the
# unresolvable services and the flood, as static service files.
tv_services="$world_dir/tv/etc-avahi/services"
static_service() { # NAME TYPE PORT HOST
  cat <<EOF
<?xml version="1.0" standalone='no'?>
<!DOCTYPE service-group SYSTEM "avahi-service.dtd">
<service-group>
  <name>$1</name>
  <service><type>$2</type><port>$3</port><host-name>$4</host-name></service>
</service-group>
EOF
}
IFS=';' read -ra ghosts <<<"$unresolvable"
i=0
for ghost in "${ghosts[@]}"; do
  i=$((i + 1))
  static_service "${ghost#*/}" "${ghost%%/*}" 8009 "nohost$i.local" >"$tv_services/ghost$i.service"
done
for i in $(seq "$flood_count"); do
  n=$(printf %03d "$i") # the names tst_real_avahi resolves
  static_service "adb-FLOOD$n-Fl00dX" _adb._tcp 5555 flood.local >"$tv_services/flood$n.service"
done
echo "$flood_address flood.local" >"$world_dir/tv/etc-avahi/hosts"

world_start tv "$world_tv_ns"
world_start pc "$world_pc_ns"
world_running tv
world_running pc

tv_bus=$(world_bus_address tv)
# publish NAME TYPE PORT [TXT...]: one avahi-publish-service on the tv's bus,
# as the TV's own announcement (withdrawn when it ends).
publish() {
  local log="$world_dir/tv/publish-$RANDOM.log"
  DBUS_SYSTEM_BUS_ADDRESS=$tv_bus ip netns exec "$world_tv_ns" avahi-publish-service "$@" >"$log" 2>&1 &
  world_pids+=($!)
  publish_logs+=("$log")
}
publish_logs=()
publish adb-TESTSERIAL-AbCdEf _adb-tls-connect._tcp "$connect_port" v=1
publish adb-TESTSERIAL-AbCdEf _adb-tls-pairing._tcp "$pairing_port" v=1
publish 'Google-TV-7c1e' _googlecast._tcp 8009 'id=7c1e0d' 'md=Chromecast HD' 'fn=客厅电视'
publish '客厅电视' _androidtvremote2._tcp 6466
# The TV's debugging port answers a knock.
ip netns exec "$world_tv_ns" "$program" --listen "$connect_port" >"$world_dir/tv/listen.log" 2>&1 &
world_pids+=($!)

for log in "${publish_logs[@]}"; do
  for _ in $(seq 100); do grep -q '^Established' "$log" 2>/dev/null && break; sleep 0.05; done
  grep -q '^Established' "$log" || { echo "a publisher did not establish:"; cat "$log"; exit 1; }
done
for _ in $(seq 100); do grep -q '^listening' "$world_dir/tv/listen.log" 2>/dev/null && break; sleep 0.05; done
grep -q '^listening' "$world_dir/tv/listen.log" || { echo "the TV's port does not listen:"; cat "$world_dir/tv/listen.log"; exit 1; }

# In the background, waited for: a signal to this script ends the run at
# once (the trap takes everything down), not after the program. The app
# reaches Avahi through BR_AVAHI_BUS only: no other bus is there.
ip netns exec "$world_pc_ns" env \
  BR_AVAHI_BUS="$(world_bus_address pc)" \
  QRL_AVAHI_TV_BUS="$tv_bus" \
  QRL_AVAHI_TV_ADDRESS="$world_tv_address" \
  QRL_AVAHI_CONNECT_PORT="$connect_port" \
  QRL_AVAHI_PAIRING_PORT="$pairing_port" \
  QRL_AVAHI_FLOOD_ADDRESS="$flood_address" \
  QRL_AVAHI_FLOOD_COUNT="$flood_count" \
  QRL_AVAHI_UNRESOLVABLE="$unresolvable" \
  QRL_AVAHI_PC_INTERFACES="${#world_pc_ifs[@]}" \
  QRL_AVAHI_RESTART="$world_dir/pc/restart" \
  QT_QPA_PLATFORM=offscreen QRL_NO_DESKTOP_REGISTRATION=1 \
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus \
  DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/system-bus \
  "$program" "$@" &
program_pid=$!
world_pids+=($program_pid)
while kill -0 "$program_pid" 2>/dev/null; do
  if [ -e "$world_dir/pc/restart" ]; then
    world_restart pc "$world_pc_ns" || { echo "the pc side did not come back"; exit 1; }
    rm -f "$world_dir/pc/restart"
  fi
  sleep 0.1
done
rc=0
wait "$program_pid" || rc=$?
if [ $rc -ne 0 ]; then
  for side in tv pc; do echo "--- the $side side's avahi-daemon:"; tail -n 20 "$world_dir/$side/avahi.log"; done
fi
exit $rc
