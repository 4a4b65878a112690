# Two network namespaces, each with a D-Bus bus of its own and Debian's real
# avahi-daemon on it: a "tv" that announces and a "pc" that listens. The pc
# has two interfaces on the tv's one network (two veth pairs into a bridge on
# the tv side, like a laptop on both cable and wireless), so its daemon hears
# everything twice. Sourced by RealAvahiTest.sh; everything it makes is named
# after this run and taken down again by world_down, however the run ends.
# Nothing here reaches the machine's own daemon, its system bus or its network.

world_skip() {
  echo "SKIP: $*"
  exit 77
}

# Whether this machine can make the world at all; exits 77 when not.
world_can() {
  [ "$(id -u)" -eq 0 ] || world_skip "network namespaces need root"
  local tool
  for tool in ip unshare mount dbus-daemon dbus-send avahi-daemon avahi-publish-service; do
    command -v "$tool" >/dev/null 2>&1 || world_skip "no $tool here (install iproute2 dbus avahi-daemon avahi-utils)"
  done
}

# Named after this shell's pid, so that a run that was killed outright
# (no trap ran) is recognised and swept by the next one.
world_id=$$
world_dir=""
world_tv_ns="qrl-avahi-tv-$world_id"
world_pc_ns="qrl-avahi-pc-$world_id"
# Interface names: at most 15 characters.
world_tv_if="qab$world_id"                       # the tv's bridge, its one address
world_tv_ports=("qat$world_id" "qau$world_id")   # the bridge's ports
world_pc_ifs=("qap$world_id" "qaq$world_id")     # their peers, the pc's two interfaces
world_net="10.88.$(( (RANDOM % 250) + 1 ))"
world_tv_address="$world_net.1"
world_pc_addresses=("$world_net.2" "$world_net.4")
world_made=()  # namespaces made, to delete
world_pids=()  # processes started, to end
declare -A world_side_pids=()  # side: its bus's and its daemon's pids

world_down() {
  local pid ns
  for pid in "${world_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Whatever else still runs inside the namespaces (a publisher a test left).
  for ns in "${world_made[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
  done
  for _ in $(seq 20); do
    local alive=0
    for pid in "${world_pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    for ns in "${world_made[@]}"; do [ -n "$(ip netns pids "$ns" 2>/dev/null)" ] && alive=1; done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${world_pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for ns in "${world_made[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
  if [ -n "$world_dir" ]; then rm -rf "$world_dir"; fi
  world_made=()
  world_pids=()
  return 0
}

# A bus config of the side's own: one socket in the run's folder, anyone
# (here: root) may own and call anything.
world_bus_config() {
  cat <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOF
}

# avahi-daemon's own config: only the given interfaces, IPv4, no reflector,
# no wide area. world_avahi_config HOST INTERFACES PUBLISH_ADDRESSES
world_avahi_config() {
  cat <<EOF
[server]
host-name=$1
domain-name=local
use-ipv4=yes
use-ipv6=no
allow-interfaces=$2
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-addresses=$3
publish-hinfo=no
publish-workstation=no
publish-domain=no
publish-aaaa-on-ipv4=no
publish-a-on-ipv6=no
[reflector]
enable-reflector=no
[rlimits]
EOF
}

# world_side NAME INTERFACES PUBLISH_ADDRESSES: the side's folder with its
# bus config, its avahi config, an own /run and an own /etc/avahi (static
# services, hosts).
world_side() {
  local side="$world_dir/$1"
  mkdir -p "$side/run/avahi-daemon" "$side/etc-avahi/services"
  : >"$side/etc-avahi/hosts"
  world_bus_config "$side/bus" >"$side/bus.conf"
  world_avahi_config "quorrel-$1-$world_id" "$2" "$3" >"$side/etc-avahi/avahi-daemon.conf"
}

# world_bus_address NAME
world_bus_address() { echo "unix:path=$world_dir/$1/bus"; }

# world_start NAME NS: the side's bus, then its avahi-daemon, in the side's
# namespace; the daemon in a mount namespace of its own where the side's
# folders stand over /run and /etc/avahi.
world_start() {
  local side="$world_dir/$1" ns=$2
  ip netns exec "$ns" dbus-daemon --config-file="$side/bus.conf" --nofork --nopidfile \
    >>"$side/bus.log" 2>&1 &
  world_pids+=($!)
  world_side_pids[$1]=$!
  local _
  for _ in $(seq 50); do [ -S "$side/bus" ] && break; sleep 0.05; done
  [ -S "$side/bus" ] || { echo "the $1 bus did not start:"; cat "$side/bus.log"; return 1; }
  ip netns exec "$ns" unshare --mount --propagation private \
    env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$side/bus" SIDE="$side" sh -c '
      mount --bind "$SIDE/run" /run && mount --bind "$SIDE/etc-avahi" /etc/avahi || exit 1
      exec avahi-daemon --file=/etc/avahi/avahi-daemon.conf --no-drop-root --no-chroot --no-rlimits --no-proc-title' \
    >>"$side/avahi.log" 2>&1 &
  world_pids+=($!)
  world_side_pids[$1]+=" $!"
}

# world_restart NAME NS: the side's avahi-daemon and bus stopped, then
# started again, the bus at the same address (what a computer's own restart
# of them does to the programs connected).
world_restart() {
  local side="$world_dir/$1" pid _ keep=()
  local stopping=(${world_side_pids[$1]})
  for pid in "${stopping[@]}"; do kill "$pid" 2>/dev/null || true; done
  for _ in $(seq 50); do
    local alive=0
    for pid in "${stopping[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${stopping[@]}"; do kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  for pid in "${world_pids[@]}"; do [[ " ${stopping[*]} " == *" $pid "* ]] || keep+=("$pid"); done
  world_pids=("${keep[@]}")
  rm -f "$side/bus" "$side/run/avahi-daemon/pid"
  echo "--- restarted" | tee -a "$side/bus.log" >>"$side/avahi.log"
  world_start "$1" "$2" && world_running "$1"
}

# world_running NAME: waits until the side's avahi-daemon reports RUNNING
# (2: its host name is established on the veth).
world_running() {
  local address; address=$(world_bus_address "$1")
  local _
  for _ in $(seq 100); do
    if dbus-send --bus="$address" --print-reply=literal --dest=org.freedesktop.Avahi / \
        org.freedesktop.Avahi.Server.GetState 2>/dev/null | grep -q 'int32 2'; then
      return 0
    fi
    sleep 0.1
  done
  echo "avahi-daemon on the $1 side never ran:"
  cat "$world_dir/$1/avahi.log"
  return 1
}

# What an earlier run left when it was killed before its trap could run:
# its namespaces (and whatever still runs in them) and its folder.
world_sweep() {
  local ns pid dir
  for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^qrl-avahi-(tv|pc)-[0-9]+$'); do
    kill -0 "${ns##*-}" 2>/dev/null && continue
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
  for dir in "${TMPDIR:-/tmp}"/quorrel-avahi-[0-9]*-*; do
    [ -d "$dir" ] || continue
    pid=${dir##*/quorrel-avahi-}
    pid=${pid%%-*}
    kill -0 "$pid" 2>/dev/null || rm -rf "$dir"
  done
  return 0
}

world_up() {
  world_sweep
  world_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorrel-avahi-$world_id-XXXXXX")
  chmod 755 "$world_dir"
  ip netns add "$world_tv_ns" || world_skip "ip netns add refused"
  world_made+=("$world_tv_ns")
  ip netns add "$world_pc_ns" || world_skip "ip netns add refused"
  world_made+=("$world_pc_ns")
  ip netns exec "$world_tv_ns" unshare --mount --propagation private true 2>/dev/null ||
    world_skip "unshare --mount refused inside a network namespace"
  ip -n "$world_tv_ns" link set lo up
  ip -n "$world_pc_ns" link set lo up
  ip -n "$world_tv_ns" link add "$world_tv_if" type bridge
  local i
  for i in 0 1; do
    ip link add "${world_tv_ports[i]}" netns "$world_tv_ns" type veth peer name "${world_pc_ifs[i]}" netns "$world_pc_ns"
    ip -n "$world_tv_ns" link set "${world_tv_ports[i]}" master "$world_tv_if" up
    ip -n "$world_pc_ns" addr add "${world_pc_addresses[i]}/24" dev "${world_pc_ifs[i]}"
    ip -n "$world_pc_ns" link set "${world_pc_ifs[i]}" multicast on up
  done
  ip -n "$world_tv_ns" addr add "$world_tv_address/24" dev "$world_tv_if"
  ip -n "$world_tv_ns" link set "$world_tv_if" multicast on up
  # Both of the pc's interfaces take what comes from the tv, though its
  # route goes out by the first.
  ip netns exec "$world_pc_ns" sh -c 'for f in /proc/sys/net/ipv4/conf/*/rp_filter; do echo 0 >"$f"; done'
  world_side tv "$world_tv_if" yes
  # The pc only looks: its own address records would collide with
  # themselves, heard back on its other interface.
  local ifs="${world_pc_ifs[*]}"
  world_side pc "${ifs// /,}" no
}
