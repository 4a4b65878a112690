#!/usr/bin/env bash
# Checks a release the way the maker publishes it and parents meet it, a
# Debian 12 and a Debian 13 parent, each in a brand-new root (debootstrap) with
# a network namespace of its own:
#   - scripts/release.sh publishes 1.0.0 (throwaway test keys; the Debian 13
#     package built in a root of that release) into a site that
#     nginx, configured by packaging/site/nginx.conf, serves over HTTPS on the
#     namespace's 127.0.0.1 as quorrel.test (an /etc/hosts line, a test CA in
#     the root's trust store);
#   - the parent follows the store page's commands for that release: adds the
#     source, `apt install quorrel` brings 1.0.0+deb12 (or +deb13) and an adb
#     34 that pairs (on Debian 12 Debian's backported one, which only the site
#     offers there; on Debian 13 the release's own) and no aapt; its window
#     opens and takes a store link (xdg-open);
#   - 1.0.1 is published into the same site (what the parent met is kept aside
#     and served first): the installed 1.0.0's update check names it,
#     `apt update && apt upgrade` brings 1.0.1 of the parent's release;
#   - a bundle install (the site's 1.0.0 zip) updates itself to 1.0.1;
#   - a forged index (1.0.2 in a tampered InRelease) is refused and installs
#     nothing; lintian finds no errors; purging removes the source and key.
# Runs as root; takes some minutes and a download from the Debian mirror
# (before the namespace is entered; the checks themselves use loopback only).
#   bash scripts/check-release.sh          (QRL_CHECK_PARENTS="bookworm trixie" by default)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
work=$repo/build-check
host=quorrel.test
base=https://$host
started=$SECONDS
step() { echo "== [$(((SECONDS - started) / 60))m$(((SECONDS - started) % 60))s] $*"; }

source scripts/fresh-root.sh
[ "$(id -u)" -eq 0 ] || { echo "Run as root (debootstrap, chroot, ip netns)." >&2; exit 1; }
command -v ip >/dev/null || { apt-get update -q && apt-get install -y -q iproute2; }
command -v openssl >/dev/null || { apt-get update -q && apt-get install -y -q openssl; }
# The keys live outside the repository, as release.sh wants, and die with the check.
keys=$(mktemp -d /tmp/quorrel-check-keys.XXXXXX)
trap 'root_cleanup; rm -rf "$keys"' EXIT
parents=${QRL_CHECK_PARENTS:-bookworm trixie}
suite_release() { case $1 in bookworm) echo 12 ;; trixie) echo 13 ;; *) echo "No parent on \"$1\"." >&2; exit 1 ;; esac; }
for suite in $parents; do suite_release "$suite" >/dev/null; done
# The Debian 13 builds keep their root here between the two publications.
export QRL_BUILD_ROOTS=$work/build-roots
rm -rf "$work/site" "$work/site-first" "$work/served" "$work/src-next" "$work/tls" "$work/dists.kept"
mkdir -p "$work/tls"
bash scripts/deps.sh --release

step "throwaway maker's keys"
export GNUPGHOME=$keys/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key "Quorrel archive (check) <archive@$host>" ed25519 sign never 2>/dev/null
gpg --batch --armor --export-secret-keys >"$keys/archive-secret.asc"
unset GNUPGHOME
cmake -S . -B "$work/tools" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/tools" --target quorrel-sign >/dev/null
QUORREL_SIGNING_KEY=$("$work/tools/bin/quorrel-sign" keygen | awk '$1 == "secret" {print $2}')
export QUORREL_SIGNING_KEY QUORREL_ARCHIVE_KEY=$keys/archive-secret.asc QRL_WEB_BASE=$base

step "test CA and the certificate of $host"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quorrel check CA" \
  -keyout "$work/tls/ca.key" -out "$work/tls/ca.crt" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" -keyout "$work/tls/privkey.pem" -out "$work/tls/site.csr" 2>/dev/null
openssl x509 -req -in "$work/tls/site.csr" -CA "$work/tls/ca.crt" -CAkey "$work/tls/ca.key" -CAcreateserial -days 2 \
  -extfile <(printf 'subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n' "$host") -out "$work/tls/fullchain.pem" 2>/dev/null

step "publish $(sed -n 's/^project(Quorrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
QRL_RELEASE_NOTES="第一版" bash scripts/release.sh "$work/site" | tail -4
first=$(sed -n 's/.*"version":"\([^"]*\)".*/\1/p' "$work/site/quorrel/api/update/linux.json")
ls "$work/site/apt/pool/main/q/quorrel/"
# What parents meet first; the site itself goes on to the next version.
cp -a "$work/site" "$work/site-first"

# The next version, made from the same sources as a maker would: the version raised.
next=$(awk -F. '{print $1 "." $2 "." $3 + 1}' <<<"$first")
mkdir -p "$work/src-next"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done | xargs -0 cp --parents -t "$work/src-next"
sed -i "s/^project(Quorrel VERSION $first /project(Quorrel VERSION $next /" "$work/src-next/CMakeLists.txt"
grep -q "VERSION $next " "$work/src-next/CMakeLists.txt"

step "publish $next into the same site"
(cd "$work/src-next" && QRL_RELEASE_NOTES="修好了一些小问题" bash scripts/release.sh "$work/site" | tail -4)
ls "$work/site/apt/pool/main/q/quorrel/"


check_parent() { # check_parent SUITE
local suite=$1 n
n=$(suite_release "$suite")
local first_v=$first+deb$n next_v=$next+deb$n
echo
step "a Debian $n ($suite) parent"
fresh_root "$work/root-$suite" "$suite"
root=$ROOT
step "the parent's desktop: Quorrel's libraries, nginx and the check's tools"
in_root apt-get update -q >/dev/null
# What the suite's packages need from Debian itself: their Depends less what
# the site carries (on Debian 12, adb 34 and its libraries come from the site,
# as the parent gets them; on Debian 13 adb is Debian's own).
index=$work/site-first/apt/dists/$suite/main/binary-$(dpkg --print-architecture)/Packages
carried=" $(sed -n 's/^Package: //p' "$index" | tr '\n' ' ') "
deps=$(sed -n 's/^Depends: //p' "$index" | sed 's/, /\n/g' | sort -u |
  while read -r dep; do [[ "$carried" == *" ${dep%% *} "* ]] || echo "$dep"; done | paste -sd, - | sed 's/,/, /g')
in_root apt-get satisfy -y -q --no-install-recommends "$deps" >/dev/null
in_root apt-get install -y -q --no-install-recommends nginx ca-certificates curl wget xvfb x11-utils xdotool \
  xdg-utils desktop-file-utils unzip procps lintian >/dev/null
# From here on only the site is an apt source, and only loopback is there.
mv "$root/etc/apt/sources.list" "$root/etc/apt/sources.list.away"
in_root apt-get clean
echo "127.0.0.1 $host" >>"$root/etc/hosts"
cp "$work/tls/ca.crt" "$root/usr/local/share/ca-certificates/quorrel-check-ca.crt"
in_root update-ca-certificates >/dev/null
mkdir -p "$root/etc/ssl/quorrel-site" "$root/srv/quorrel-site"
cp "$work/tls/fullchain.pem" "$work/tls/privkey.pem" "$root/etc/ssl/quorrel-site/"
chmod 600 "$root/etc/ssl/quorrel-site/privkey.pem"
# The repository's configuration with its host line set; the namespace has IPv4 loopback only.
sed -e "s/server_name quorrel.app;/server_name $host;/" -e '/listen \[::\]/d' packaging/site/nginx.conf \
  >"$root/etc/nginx/conf.d/quorrel.conf"
rm -f "$root/etc/nginx/sites-enabled/default"
# nginx serves a folder of its own: what the parent meets first, then the
# site as it is after the next publication. The folder's contents change, not
# the mount (nginx runs in the namespace's own copy of the mount table).
rm -rf "$work/served" && cp -a "$work/site-first" "$work/served"
mount --bind "$work/served" "$root/srv/quorrel-site"
in_root useradd -m parent
ROOT_NETNS=quorrel-check-$$
ip netns add "$ROOT_NETNS"
ip netns exec "$ROOT_NETNS" ip link set lo up
in_root nginx -t 2>&1 | tail -1
in_root nginx

step "the site answers over HTTPS"
fetch() { in_root curl -fsS --max-time 10 "$@"; }
fetch "$base/quorrel/api/update.php?platform=linux"; echo
[ "$(fetch "$base/quorrel/api/update.php?platform=../../../etc/passwd")" = '{"ok":false,"error":"no release for this platform"}' ]
[ "$(fetch "$base/quorrel/api/update.php?platform=mac")" = '{"ok":false,"error":"no release for this platform"}' ]
if fetch -o /dev/null "$base/quorrel/api/update/linux.json" 2>/dev/null; then
  echo "The answer file is served apart from update.php." >&2; exit 1
fi
[ "$(in_root curl -s -o /dev/null -w '%{http_code} %{redirect_url}' "http://$host/store/")" = "301 $base/store/" ]
fetch "$base/store/" | grep -q 'href="quorrel://install?app=study"'

step "the parent adds the source as the store page says, and apt installs quorrel"
# The page's commands, as the parent pastes them (as root here).
fetch "$base/store/" | sed -n "/<pre data-suite=\"$suite\">sudo wget/,/<\/pre>/p" |
  sed -e 's/<\/\?pre[^>]*>//g' -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g' -e 's/sudo //g' \
    -e 's/apt update/apt-get update -q/' -e 's/apt install/apt-get install -y -q/' >"$root/tmp/from-the-store.sh"
in_root sh -e /tmp/from-the-store.sh | grep -E "^(Get:.*quorrel|Setting up quorrel)"
[ "$(in_root dpkg-query -W -f '${Version}' quorrel)" = "$first_v" ]
cmp "$root/usr/share/quorrel/quorrel.sources" "$root/etc/apt/sources.list.d/quorrel.sources"
grep -v '^#' "$root/etc/apt/sources.list.d/quorrel.sources"

step "the parent's adb pairs (adb 34: on Debian 12 from the site), and aapt is not needed"
adb_v=$(in_root dpkg-query -W -f '${Version}' adb)
in_root dpkg --compare-versions "$adb_v" ge 1:34 || { echo "adb $adb_v was installed; it cannot pair." >&2; exit 1; }
said=$(in_root adb version)
[[ "$said" == *$'\n'"Version 34."* ]] || { echo "$said" >&2; exit 1; }
[[ "$(in_root adb help 2>&1 || true)" == *$'\n'" pair HOST"* ]] || { echo "adb $adb_v has no pair." >&2; exit 1; }
if [ "$suite" = bookworm ]; then
  # Nothing but the site is a source here: adb 34 and its libraries came from it.
  grep -qx "Version: $adb_v" <(awk 'BEGIN {RS = ""} /(^|\n)Package: adb\n/' "$index") ||
    { echo "adb $adb_v is not the one the site carries." >&2; exit 1; }
fi
if in_root dpkg-query -W -f '${Status}' aapt 2>/dev/null | grep -q 'ok installed'; then
  echo "aapt came with quorrel." >&2; exit 1
fi
echo "adb $adb_v ($(sed -n 's/^Version //p' <<<"$said"), has pair); $(in_root dpkg-query -W -f '${Package} ${Version}\n' \
  android-libbase android-libziparchive android-libboringssl 2>/dev/null | tr '\n' ' ')no aapt"

# A session of the parent's: Xvfb, the installed app, what it shows.
cat >"$root/tmp/session.sh" <<'EOF'
# session.sh PROGRAM EXPECT…
set -eu
export LANG=C.UTF-8 DISPLAY=:99 XDG_STATE_HOME=$HOME/.local/state XDG_RUNTIME_DIR=$HOME/.run QRL_NO_DESKTOP_REGISTRATION=1 \
  BR_ADB=/nonexistent
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
log=$XDG_STATE_HOME/Quorrel/quorrel.log
program=$1; shift
Xvfb :99 -nolisten tcp 2>"$HOME/xvfb.err" & xvfb=$!
trap 'pkill -u "$(id -u)" -x quorrel 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
# On a loaded machine the server can take more than a moment to take connections.
for i in $(seq 40); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.5; done
xwininfo -root >/dev/null 2>&1 || { echo "Xvfb did not start:" >&2; cat "$HOME/xvfb.err" >&2; exit 1; }
"$program" >>"$HOME/quorrel.out" 2>&1 &
window() { xwininfo -root -tree | awk -v name="$1" 'index($0, "\"" name "\": (\"quorrel\"") {print $1; exit}'; }
shown() { [ -n "$(window "$1")" ] && xwininfo -id "$(window "$1")" | grep -q IsViewable; }
wait_for() { for i in $(seq "$2"); do shown "$1" && return 0; sleep 1; done; echo "No window \"$1\" shown." >&2; return 1; }
version_of() { sed -n 's/.*"version": "\([^"]*\)".*/\1/p' "$1"; }
for expect in "$@"; do
  case $expect in
    window) wait_for Quorrel 30; echo "window shown: $(xwininfo -id "$(window Quorrel)" | grep -o 'Width: [0-9]*\|Height: [0-9]*' | tr '\n' ' ')" ;;
    link)
      xdg-open quorrel://install?app=study
      for i in $(seq 20); do grep -qs "网页上点了「安装并设置 Brevant」" "$log" && break; sleep 1; done
      grep "网页上点了「安装并设置 Brevant」" "$log" ;;
    no-offer)
      sleep 8 # the start-up check has had its answer
      if xwininfo -root -tree | grep -q '"发现新版本'; then echo "An update was offered." >&2; exit 1; fi
      echo "no update offered" ;;
    offer=*)
      wait_for "发现新版本 v${expect#offer=}" 30
      echo "update sheet: 发现新版本 v${expect#offer=}" ;;
    update-now=*)
      # Space presses the sheet's 立即更新; the bundle is swapped and reopened.
      sheet=$(window "发现新版本 v${expect#update-now=}")
      xdotool windowfocus "$sheet"; sleep 1; xdotool key space
      bundle=$HOME/.local/share/Quorrel/Quorrel.app
      for i in $(seq 90); do [ "$(version_of "$bundle/resources/info.json")" = "${expect#update-now=}" ] && break; sleep 1; done
      echo "bundle now $(version_of "$bundle/resources/info.json")"
      [ "$(version_of "$bundle/resources/info.json")" = "${expect#update-now=}" ]
      wait_for Quorrel 30
      pgrep -u "$(id -u)" -f "^$bundle/bin/quorrel" >/dev/null
      echo "the new version runs" ;;
  esac
done
EOF
# A session ends with everything it started (one instance of the app, one
# Xvfb on :99), so the next one starts clean.
as_parent() {
  in_root runuser -u parent -- env HOME=/home/parent bash "$@"
  local i
  for i in $(seq 30); do in_root pgrep -u parent >/dev/null || return 0; sleep 1; done
  echo "The parent's session left: $(in_root pgrep -a -u parent)" >&2
  return 1
}

step "the installed $first: window, a store link, no newer version yet"
as_parent /tmp/session.sh /usr/bin/quorrel window link no-offer

step "$next is published: the site now serves what release.sh made of it"
find "$work/served" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
cp -a "$work/site/." "$work/served/"

step "the installed $first's update check names $next"
as_parent /tmp/session.sh /usr/bin/quorrel offer="$next"

step "apt update && apt upgrade"
in_root apt-get update -q | grep -i quorrel
in_root apt-get upgrade -y -q | tee "$work/upgrade.txt" | grep -vE '^(Reading|Building|Calculating)'
[ "$(in_root dpkg-query -W -f '${Version}' quorrel)" = "$next_v" ]

step "a bundle install of $first updates itself from the site"
cat >"$root/tmp/bundle.sh" <<EOF
set -eu
mkdir -p ~/.local/share/Quorrel && cd ~/.local/share/Quorrel
curl -fsS -o /tmp/Quorrel-$first-linux.zip $base/downloads/Quorrel-$first-linux.zip
unzip -q /tmp/Quorrel-$first-linux.zip
EOF
as_parent /tmp/bundle.sh
as_parent /tmp/session.sh /home/parent/.local/share/Quorrel/Quorrel.app/bin/quorrel offer="$next" update-now="$next"

step "a tampered InRelease (a forged $next.1 in the index) is refused"
dist=$work/served/apt/dists/$suite
arch=$(dpkg --print-architecture)
cp -a "$dist" "$work/dists.kept"
forged=$next.1
awk -v v="$forged" 'BEGIN {RS = ""; ORS = "\n\n"} /Version: / {last = $0} END {sub(/Version: [^\n]*/, "Version: " v, last); print last}' \
  "$dist/main/binary-$arch/Packages" >>"$dist/main/binary-$arch/Packages"
gzip -9n -f -k "$dist/main/binary-$arch/Packages"
(cd "$work/served/apt" && apt-ftparchive -o APT::FTPArchive::Release::Suite="$suite" -o APT::FTPArchive::Release::Codename="$suite" \
  release "dists/$suite" >"$work/Release.forged")
# The old signature under the new text.
{ sed -n '1,/^$/p' "$dist/InRelease"; cat "$work/Release.forged"; sed -n '/^-----BEGIN PGP SIGNATURE-----/,$p' "$dist/InRelease"; } \
  >"$work/InRelease.forged"
cp "$work/InRelease.forged" "$dist/InRelease"
cp "$work/Release.forged" "$dist/Release"
if in_root apt-get update -q >"$work/tampered.txt" 2>&1; then refused=no; else refused=yes; fi
grep -E "^(W|E):" "$work/tampered.txt" | head -3
in_root apt-get upgrade -y -q >/dev/null 2>&1 || true
[ "$(in_root dpkg-query -W -f '${Version}' quorrel)" = "$next_v" ]
echo "still $next: nothing installed (apt-get update failed: $refused)"
# apt 2.6 (gpgv) and apt 3.0 (sqv) word it differently.
grep -q "not signed\|signatures were invalid\|BADSIG\|signature verification failed" "$work/tampered.txt"
rm -rf "$dist" && mv "$work/dists.kept" "$dist"

step "lintian"
for deb in "$work"/site/apt/pool/main/q/quorrel/*+deb${n}_*.deb; do
  cp "$deb" "$root/tmp/"
  in_root runuser -u parent -- env HOME=/home/parent lintian --fail-on error "/tmp/$(basename "$deb")"
  echo "$(basename "$deb"): $(du -h "$deb" | cut -f1), no lintian errors"
done

step "apt purge quorrel: the source and the key go, the parent's files stay"
in_root apt-get purge -y -q quorrel >/dev/null
for gone in /etc/apt/sources.list.d/quorrel.sources /usr/share/keyrings/quorrel-archive-keyring.gpg; do
  if [ -e "$root$gone" ]; then echo "$gone is still there." >&2; exit 1; fi
done
in_root test -f /home/parent/.local/state/Quorrel/quorrel.log

root_cleanup
ROOT="" ROOT_NETNS=""
echo "Debian $n parent: $first_v installed from the store page, upgraded to $next_v by apt, the bundle updated itself"
}

for suite in $parents; do check_parent "$suite"; done
# Copies installed before the suites name `stable`: it lists Debian 12's builds.
grep -q "^Version: $next+deb12\$" "$work/site/apt/dists/stable/main/binary-$(dpkg --print-architecture)/Packages"
grep -q "^Suite: stable\$" "$work/site/apt/dists/stable/InRelease"

step "the release passed"
echo "packages: $(cd "$work/site/apt/pool/main/q/quorrel" && du -h ./*.deb | tr '\n' ' ')"
echo "what apt printed on the upgrade:"
sed -n '/The following packages will be upgraded/,$p' "$work/upgrade.txt" | sed -e 's/\r$//' -e 's/.*\r//'
echo "the whole check: $(((SECONDS - started) / 60))m$(((SECONDS - started) % 60))s"
