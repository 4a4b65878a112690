#!/usr/bin/env bash
# Publishes this version of Quorrel into the maker's release site, one folder
# that nginx serves at the web base (packaging/site/nginx.conf):
#   apt/        a signed apt repository, one suite per Debian release:
#               dists/<suite>/{InRelease,Release,Release.gpg},
#               dists/<suite>/main/binary-<arch>/Packages(.gz), pool/main/q/quorrel/*.deb;
#               bookworm (Debian 12) and trixie (Debian 13) each list the package
#               built on that release (quorrel_<version>+deb12_…, …+deb13_…), and
#               stable lists bookworm's for copies installed before the suites;
#               bookworm and stable also list Debian's own adb 34 for Debian 12
#               and its libraries (pool/bookworm-backports/, as Debian's
#               bookworm-backports has them now: scripts/debian-adb.sh), which
#               the package needs and Debian 12 has only in backports

#   quorrel/api/update/linux.json
#               the update check's answer, naming downloads/Quorrel-<version>-linux.zip
#   downloads/  the signed Quorrel.app bundles
#   keys/       the archive key (binary and armoured) and the bundles' Ed25519 public key
#   store/      the web store's page
# Earlier versions stay in the pool and in downloads/; the indexes and the
# answer name the newest.
#
#   bash scripts/release.sh [site folder]      (default: release-site)
#
# Nothing is published unsigned. From the environment:
#   QRL_WEB_BASE              where the site is served, https://host[:port] (its root)
#   QUORREL_SIGNING_KEY       the bundles' Ed25519 secret key, hex (quorrel-sign keygen)
#   QUORREL_ARCHIVE_KEY       a file outside the repository holding the archive's OpenPGP
#                             secret key (gpg --export-secret-keys)
#   QUORREL_ARCHIVE_KEY_PASSPHRASE   its passphrase, when it has one
#   QRL_RELEASE_NOTES         the notes the update sheet shows (optional)
#   QRL_APK_DIR, QRL_CMAKE_ARGS      as for package.sh and bundle.sh
#   QRL_RELEASE_SUITES        the releases built for (default "bookworm trixie"): this
#                             machine's in place, any other in a root of that release
#                             (scripts/package-in-root.sh, as root; kept in QRL_BUILD_ROOTS)
set -euo pipefail
# Paths given are the caller's; the default folder sits in the repository.
site=$(realpath -m "${1:-$(dirname "$0")/../release-site}")
[ -z "${QUORREL_ARCHIVE_KEY:-}" ] || QUORREL_ARCHIVE_KEY=$(realpath -m "$QUORREL_ARCHIVE_KEY")
cd "$(dirname "$0")/.."
repo=$(pwd)

fail() { echo "release.sh: $*" >&2; exit 1; }

# --- what signs the release, checked before anything is built
base=${QRL_WEB_BASE:-}
[ -n "$base" ] || fail "QRL_WEB_BASE is not set: the address the site is served at (https://…)."
# The site sits at the root of its host, as packaging/site/nginx.conf serves it.
[[ "$base" =~ ^https://[A-Za-z0-9.-]+(:[0-9]+)?/?$ ]] ||
  fail "QRL_WEB_BASE \"$base\" is not a plain https address of a host (https://host[:port], no path)."
base=${base%/}
[ -n "${QUORREL_SIGNING_KEY:-}" ] ||
  fail "QUORREL_SIGNING_KEY is not set: the bundle's Ed25519 secret key (hex, from quorrel-sign keygen). Nothing was published."
[[ "$QUORREL_SIGNING_KEY" =~ ^[0-9a-fA-F]{128}$ ]] ||
  fail "QUORREL_SIGNING_KEY is not a 64-byte Ed25519 secret key in hex. Nothing was published."
[ -n "${QUORREL_ARCHIVE_KEY:-}" ] ||
  fail "QUORREL_ARCHIVE_KEY is not set: the file holding the apt archive's OpenPGP secret key. Nothing was published."
[ -f "$QUORREL_ARCHIVE_KEY" ] || fail "QUORREL_ARCHIVE_KEY: no file $QUORREL_ARCHIVE_KEY. Nothing was published."
case "$(realpath "$QUORREL_ARCHIVE_KEY")/" in
  "$repo"/*) fail "The archive key $QUORREL_ARCHIVE_KEY lies inside the repository; keep it outside. Nothing was published." ;;
esac
case "$site/" in
  "$repo"/build*|"$repo"/release-site/) ;;
  "$repo"/*) fail "The site folder $site would sit among the sources; choose release-site or a folder outside." ;;
esac
# The notes go into the update check's JSON answer: UTF-8 or nothing at all.
if [ -n "${QRL_RELEASE_NOTES:-}" ] && ! iconv -f UTF-8 -t UTF-8 <<<"$QRL_RELEASE_NOTES" >/dev/null 2>&1; then
  fail "QRL_RELEASE_NOTES is not UTF-8 text (another encoding?); every installed copy's update check would fail on it. Nothing was published."
fi
# Each suite and the Debian release whose builds it lists (stable: the one
# suite of the first releases, whose copies name it).
suite_release() { case $1 in bookworm | stable) echo 12 ;; trixie) echo 13 ;; *) return 1 ;; esac; }
index_suites="bookworm trixie stable"
here=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
suites=${QRL_RELEASE_SUITES:-bookworm trixie}
for suite in $suites; do
  suite_release "$suite" >/dev/null && [ "$suite" != stable ] ||
    fail "QRL_RELEASE_SUITES: \"$suite\" is not a release the site serves (bookworm, trixie)."
  if [ "$suite" != "$here" ] && [ "$(id -u)" -ne 0 ]; then
    fail "The $suite package is built in a root of that release (debootstrap), which needs root; run as root or set QRL_RELEASE_SUITES=$here. Nothing was published."
  fi
done
# The bundles' public key is the second half of libsodium's secret key.
update_pubkey=${QUORREL_SIGNING_KEY:64}

bash scripts/deps.sh --release

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
gpg_sign() { # gpg with the archive key, the passphrase (if any) on a pipe
  gpg --batch --yes --pinentry-mode loopback --passphrase-fd 3 --local-user "$fpr" "$@" \
    3<<<"${QUORREL_ARCHIVE_KEY_PASSPHRASE:-}"
}
gpg --batch --quiet --import "$QUORREL_ARCHIVE_KEY" 2>/dev/null ||
  fail "QUORREL_ARCHIVE_KEY: $QUORREL_ARCHIVE_KEY holds no OpenPGP key gpg can read. Nothing was published."
primary=$(gpg --batch --with-colons --list-secret-keys | awk -F: '$1 == "sec" {getline; print $10}')
[ -n "$primary" ] || fail "QUORREL_ARCHIVE_KEY: $QUORREL_ARCHIVE_KEY holds no secret key (only a public one?). Nothing was published."
[ "$(wc -l <<<"$primary")" -eq 1 ] || fail "QUORREL_ARCHIVE_KEY holds more than one secret key; export only the archive's. Nothing was published."
fpr=$primary
echo test | gpg_sign --detach-sign -o /dev/null 2>/dev/null ||
  fail "The archive key cannot sign (a wrong or missing QUORREL_ARCHIVE_KEY_PASSPHRASE?). Nothing was published."

mkdir -p "$site/keys"
gpg --batch --export "$fpr" >"$work/quorrel-archive-keyring.gpg"
# Installed copies trust only the keys the site already published.
if [ -f "$site/keys/quorrel-archive-keyring.gpg" ]; then
  site_fpr=$(gpg --batch --with-colons --show-keys "$site/keys/quorrel-archive-keyring.gpg" | awk -F: '$1 == "fpr" {print $10; exit}')
  [ "$site_fpr" = "$fpr" ] ||
    fail "The site is signed with the archive key $site_fpr, not $fpr; installed copies would refuse it. Nothing was published."
fi
if [ -f "$site/keys/quorrel-update-key.txt" ] && [ "$(cat "$site/keys/quorrel-update-key.txt")" != "$update_pubkey" ]; then
  fail "The site's bundles are signed with another Ed25519 key ($(cat "$site/keys/quorrel-update-key.txt")); installed copies would refuse this one. Nothing was published."
fi
gpg --batch --armor --export "$fpr" >"$work/quorrel-archive-key.asc"

# --- the builds: a Debian package per release and the self-updating bundle
settings="-DQRL_WEB_BASE=$base -DQRL_UPDATE_PUBKEY=$update_pubkey"
debs=()
for suite in $suites; do
  if [ "$suite" = "$here" ]; then
    QRL_CMAKE_ARGS="$settings -DQRL_ARCHIVE_KEYRING=$work/quorrel-archive-keyring.gpg ${QRL_CMAKE_ARGS:-}" \
      bash scripts/package.sh
    debs+=("$(ls build-package/quorrel_*.deb)")
  else
    QRL_CMAKE_ARGS="$settings ${QRL_CMAKE_ARGS:-}" QRL_PACKAGE_KEYRING=$work/quorrel-archive-keyring.gpg \
      bash scripts/package-in-root.sh "$suite"
    debs+=("$(ls "build-package/$suite"/quorrel_*.deb)")
  fi
done
QRL_CMAKE_ARGS="$settings ${QRL_CMAKE_ARGS:-}" bash scripts/bundle.sh >/dev/null
# The package needs adb 34 (pairing with a TV's 无线调试 code); Debian 12 has
# it only in bookworm-backports, which a parent's apt rarely names.
debian_debs=()
if [[ " $suites " == *" bookworm "* ]]; then
  bash scripts/debian-adb.sh "$work/debian12" >/dev/null
  debian_debs=("$work"/debian12/*.deb)
fi

version=$(sed -n 's/.*"version": "\([^"]*\)".*/\1/p' build-release/share/quorrel/info.json)
zip=build-release/bundle/Quorrel-$version-linux.zip
[ -f "$zip" ] || fail "The bundle is not version $version: $(ls build-release/bundle/*.zip)."
QUORREL_PUBLIC_KEY=$update_pubkey build-release/bin/quorrel-sign verify build-release/bundle/Quorrel.app >/dev/null ||
  fail "The bundle's signature does not verify against its public key. Nothing was published."
arch=$(dpkg-deb -f "${debs[0]}" Architecture)
for deb in "${debs[@]}"; do
  [[ "$(dpkg-deb -f "$deb" Version)" =~ ^$version\+deb[0-9]+$ ]] ||
    fail "$deb is version $(dpkg-deb -f "$deb" Version), not $version of a Debian release."
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb is not for $arch."
  dpkg-deb -c "$deb" | grep -q ' ./usr/share/keyrings/quorrel-archive-keyring.gpg$' || fail "$deb holds no archive key."
  # Its source names the suite of the release it was built on.
  n=$(dpkg-deb -f "$deb" Version | sed 's/.*+deb//')
  named=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/quorrel/quorrel.sources 2>/dev/null | sed -n 's/^Suites: //p')
  [ -n "$named" ] && [ "$(suite_release "$named")" = "$n" ] || fail "$deb (Debian $n) names the apt suite \"$named\"."
done

# --- into the site: a version once in the signed index never changes (apt
# holds its hash); one left by a run that stopped before its index may be replaced
published=no
for suite in $index_suites; do
  grep -qs "^Version: $version\(+deb[0-9]*\)\?\$" "$site/apt/dists/$suite/main/binary-$arch/Packages" && published=yes
done
put() { # put FILE FOLDER
  local to="$2/$(basename "$1")"
  mkdir -p "$2"
  if [ -e "$to" ] && ! cmp -s "$1" "$to" && [ "$published" = yes ]; then
    fail "$(basename "$1") is already published with other content; raise the version to publish again."
  fi
  cp "$1" "$to.new" && mv "$to.new" "$to"
}
pool=$site/apt/pool/main/q/quorrel
for deb in "${debs[@]}"; do put "$deb" "$pool"; done
for deb in "${debian_debs[@]}"; do put "$deb" "$site/apt/pool/bookworm-backports"; done
put "$zip" "$site/downloads"

# The version itself, without the release it was built on.
newest=$(ls "$pool" | sed -n "s/^quorrel_\(.*\)_$arch\.deb$/\1/p" | sed 's/+deb[0-9]*$//' | sort -V | tail -1)
[ "$newest" = "$version" ] ||
  echo "Note: $newest is newer than $version in the pool; apt and the update check keep offering $newest." >&2

# --- the apt repository's indexes, signed, one suite per release. apt fetches
# index files by their hash (by-hash/, SHA256 and SHA512), so a parent's apt that read the
# previous InRelease still finds what it names while these are put in place;
# each InRelease goes last.
(cd "$site/apt" && apt-ftparchive --arch "$arch" packages pool) >"$work/Packages.all"
for suite in $index_suites; do
  n=$(suite_release "$suite")
  dist=$site/apt/dists/$suite
  index=$dist/main/binary-$arch
  rm -rf "$work/dist" && mkdir -p "$index/by-hash/SHA256" "$index/by-hash/SHA512" "$work/dist"
  # The builds of this suite's release (one without +deb was built on Debian
  # 12), and on Debian 12 Debian's adb and its libraries from bookworm-backports.
  awk -v n="$n" 'BEGIN {RS = ""; ORS = "\n\n"}
    {
      r = ""; lines = split($0, line, "\n")
      for (i = 1; i <= lines; i++)
        if (line[i] ~ /^Version: /) r = (line[i] ~ /\+deb[0-9]+$/) ? line[i] : line[i] "+deb12"
      for (i = 1; i <= lines; i++)
        if (line[i] ~ /^Filename: pool\/bookworm-backports\//) r = "+deb12"
      sub(/^.*\+deb/, "", r)
      if (r == n) print
    }' "$work/Packages.all" >"$work/Packages"
  gzip -9n -c "$work/Packages" >"$work/Packages.gz"
  # Under every hash Release names that apt fetches by (it takes the strongest, SHA512).
  for file in Packages Packages.gz; do
    cp "$work/$file" "$index/by-hash/SHA256/$(sha256sum "$work/$file" | cut -d' ' -f1)"
    cp "$work/$file" "$index/by-hash/SHA512/$(sha512sum "$work/$file" | cut -d' ' -f1)"
  done
  mv "$work/Packages" "$index/Packages"
  mv "$work/Packages.gz" "$index/Packages.gz"
  # Release lists the indexes of every architecture, read from a copy without
  # the previous Release and the by-hash folders.
  cp -r "$dist/main" "$work/dist/"
  rm -rf "$work"/dist/main/*/by-hash
  arches=$(ls "$dist/main" | sed -n 's/^binary-//p' | tr '\n' ' ')
  apt-ftparchive -o APT::FTPArchive::Release::Acquire-By-Hash=yes \
    -o APT::FTPArchive::Release::Origin=Quorrel -o APT::FTPArchive::Release::Label=Quorrel \
    -o APT::FTPArchive::Release::Suite="$suite" -o APT::FTPArchive::Release::Codename="$suite" \
    -o APT::FTPArchive::Release::Components=main -o "APT::FTPArchive::Release::Architectures=${arches% }" \
    -o APT::FTPArchive::Release::Description="Quorrel for Debian $n, from its maker" \
    release "$work/dist" >"$work/Release"
  gpg_sign --clearsign -o "$work/InRelease" "$work/Release"
  gpg_sign --armor --detach-sign -o "$work/Release.gpg" "$work/Release"
  gpg --batch --no-default-keyring --keyring "$work/quorrel-archive-keyring.gpg" --verify "$work/InRelease" 2>/dev/null ||
    fail "The signed index does not verify against the published key."
  for file in Release Release.gpg InRelease; do
    cp "$work/$file" "$dist/$file.new" && mv "$dist/$file.new" "$dist/$file"
  done
done

# --- the keys parents and apt check against
cp "$work/quorrel-archive-keyring.gpg" "$work/quorrel-archive-key.asc" "$site/keys/"
echo "$update_pubkey" >"$site/keys/quorrel-update-key.txt"

# --- the update check's answer (only the newest version is offered)
json_text() { # a JSON string of $1
  local s=$1
  s=${s//\\/\\\\}; s=${s//\"/\\\"}; s=${s//$'\n'/\\n}; s=${s//$'\r'/\\r}; s=${s//$'\t'/\\t}
  printf '"%s"' "$(tr -d '\000-\010\013\014\016-\037' <<<"$s")"
}
answers=$site/quorrel/api/update
mkdir -p "$answers"
if [ "$newest" = "$version" ]; then
  printf '{"ok":true,"data":{"version":%s,"url":%s,"notes":%s,"force":false}}\n' \
    "$(json_text "$version")" "$(json_text "$base/downloads/Quorrel-$version-linux.zip")" \
    "$(json_text "${QRL_RELEASE_NOTES:-}")" >"$answers/linux.json.new"
  mv "$answers/linux.json.new" "$answers/linux.json"
fi
echo '{"ok":false,"error":"no release for this platform"}' >"$answers/none.json"

# --- the store's page
html() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }
sub() { # a sed replacement text of $1
  local s=$1
  s=${s//\\/\\\\}; s=${s//|/\\|}; s=${s//&/\\&}; s=${s//$'\n'/\\n}
  printf '%s' "$s"
}
shown=$newest
zip_name=Quorrel-$shown-linux.zip
# A part per release: its package, and the source its package installs.
: >"$work/releases.html"
for suite in bookworm trixie; do
  n=$(suite_release "$suite")
  deb_name=quorrel_${shown}+deb${n}_$arch.deb
  [ -f "$pool/$deb_name" ] || continue
  source_text=$(dpkg-deb --fsys-tarfile "$pool/$deb_name" | tar -xO ./usr/share/quorrel/quorrel.sources | grep -v '^#')
  # Debian 12's adb 34 comes from the source (or backports): the file alone cannot bring it.
  if [ "$suite" = bookworm ]; then
    adb_note="（一并装上能和电视配对的 adb 34：Debian 12 自带的 adb 29 不能配对）"
    deb_steps="    <p class=\"small\">Debian 12 只有软件源里才有 Quorrel 要的 adb 34：下载后先运行上面的前两条命令加上软件源，再在终端运行：</p>
    <pre>sudo apt update &amp;&amp; sudo apt install ./$(html "$deb_name")</pre>"
  else
    adb_note=""
    deb_steps="    <p class=\"small\">下载后在终端运行：</p>
    <pre>sudo apt install ./$(html "$deb_name")</pre>"
  fi
  sed -e "s|@DEBIAN@|$n|g" -e "s|@SUITE@|$suite|g" \
    -e "s|@ADB_NOTE@|$(sub "$adb_note")|g" -e "s|@DEB_STEPS@|$(sub "$deb_steps")|g" \
    -e "s|@DEB_URL@|../apt/pool/main/q/quorrel/$(sub "$deb_name")|g" \
    -e "s|@DEB_NAME@|$(sub "$deb_name")|g" \
    -e "s|@DEB_SIZE@|$(du -h "$pool/$deb_name" | cut -f1)B|g" \
    -e "s|@WEB_BASE@|$(sub "$(html "$base")")|g" \
    -e "s|@APT_SOURCE@|$(sub "$(html "$source_text")")\\n|g" \
    packaging/site/store-release.html.in >>"$work/releases.html"
done
mkdir -p "$site/store"
sed -e "s|@VERSION@|$(sub "$(html "$shown")")|g" \
  -e "s|@ZIP_URL@|../downloads/$(sub "$zip_name")|g" \
  -e "s|@ZIP_SIZE@|$(du -h "$site/downloads/$zip_name" | cut -f1)B|g" \
  -e "s|@ARCHIVE_FPR@|$fpr|g" \
  packaging/site/store.html.in |
  awk -v parts="$work/releases.html" '$0 == "@RELEASES@" {while ((getline l < parts) > 0) print l; next} {print}' \
    >"$site/store/index.html.new"
mv "$site/store/index.html.new" "$site/store/index.html"
chmod -R a+rX "$site"

echo "Published Quorrel $version ($arch) into $site, signed by $fpr:"
for deb in "${debs[@]}"; do
  echo "  apt/pool/main/q/quorrel/$(basename "$deb") ($(du -h "$deb" | cut -f1))"
done
echo "  downloads/$(basename "$zip") ($(du -h "$zip" | cut -f1))"
echo "  quorrel/api/update/linux.json: $(cat "$answers/linux.json")"
echo "Serve it with packaging/site/nginx.conf at $base."
