#!/usr/bin/env bash
# Downloads Debian's backported adb 34 for Debian 12 and the libraries it needs
# from bookworm-backports (the versions Debian backports now), for the maker's
# apt suite bookworm: bookworm's own adb 29 cannot pair with a TV's 无线调试 code,
# and a parent's Debian 12 rarely has backports among its sources.
#   bash scripts/debian-adb.sh FOLDER      (writes FOLDER/*.deb)
# apt fetches them through bookworm-backports' index, signed by Debian's archive
# keys (debian-archive-keyring), with a configuration of its own in a scratch
# folder: this machine's sources and state are not touched, nor read, so it
# runs the same on a Debian 12 or 13 maker's machine, without root.
# The set is adb and the packages of its `apt-cache depends` that backports
# builds with it (android-*: bookworm's are those of adb 29, and adb 34 wants
# its own); a new android-* dependency that this list misses stops it.
set -euo pipefail
dest=$(realpath -m "${1:?the folder the packages go to}")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
packages=(adb android-libbase android-libcutils android-liblog android-libziparchive android-libboringssl android-udev-rules)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/lists/partial" "$scratch/cache/archives/partial" "$scratch/dl" "$scratch/none" "$dest"
chmod 755 "$scratch" "$scratch/dl"
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} bookworm-backports main" >"$scratch/sources.list"
: >"$scratch/status"
apt_own=(-o Dir::Etc::SourceList="$scratch/sources.list" -o Dir::Etc::SourceParts="$scratch/none"
  -o Dir::Etc::Preferences="$scratch/none/preferences" -o Dir::Etc::PreferencesParts="$scratch/none"
  -o Dir::State::Lists="$scratch/lists" -o Dir::Cache="$scratch/cache" -o Dir::State::status="$scratch/status"
  -o APT::Architecture="$(dpkg --print-architecture)" -o APT::Architectures::="$(dpkg --print-architecture)")
# apt's download sandbox user writes into them.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown -R _apt "$scratch/lists" "$scratch/dl"; fi
apt-get "${apt_own[@]}" update -q >"$scratch/update.log" 2>&1 ||
  { cat "$scratch/update.log" >&2; echo "bookworm-backports' index could not be read." >&2; exit 1; }

# Every android-*/adb package these depend on is among them.
for p in "${packages[@]}"; do
  for dep in $(apt-cache "${apt_own[@]}" depends --no-recommends --no-suggests --no-enhances "$p" |
               sed -n 's/^ *|\?Depends: \([^ <>]*\).*/\1/p'); do
    case $dep in
      adb | android-*)
        [[ " ${packages[*]} " == *" $dep "* ]] ||
          { echo "$p now depends on $dep, which scripts/debian-adb.sh does not carry." >&2; exit 1; } ;;
    esac
  done
done

(cd "$scratch/dl" && apt-get "${apt_own[@]}" download -q "${packages[@]}" >"$scratch/download.log" 2>&1) ||
  { cat "$scratch/download.log" >&2; exit 1; }
adb_version=$(dpkg-deb -f "$scratch"/dl/adb_*.deb Version)
dpkg --compare-versions "$adb_version" ge 1:34 || { echo "bookworm-backports' adb is $adb_version, not 34 or later." >&2; exit 1; }
rm -f "$dest"/*.deb
# Named as in Debian's pool (no epoch).
for deb in "$scratch"/dl/*.deb; do
  name=$(dpkg-deb -f "$deb" Package) version=$(dpkg-deb -f "$deb" Version) arch=$(dpkg-deb -f "$deb" Architecture)
  mv "$deb" "$dest/${name}_${version#*:}_$arch.deb"
  echo "$name $version"
done
