#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quorrel need.
# Only what is missing is installed, through sudo when not root; when all of it
# is there (adb new enough included), apt is not run at all.
#   bash scripts/deps.sh [--tests | --package | --release]
#
# adb must be one that pairs with a TV's 无线调试 code (adb 30 and later):
# Debian 13's own adb 34; on Debian 12 Debian's backported adb 34 from
# bookworm-backports, since bookworm's adb 29 has no `pair`. When apt's sources
# name no bookworm-backports, this adds /etc/apt/sources.list.d/bookworm-backports.sources
# (Debian's mirror, bookworm-backports main only, checked against Debian's own
# archive keyring). apt gives backports the priority 100, below a release's 500,
# so only what is asked for as NAME/bookworm-backports comes from it (adb and
# android-libboringssl-dev, with aapt also android-libutils and 7zip, and the
# libraries of theirs that need it); nothing else on the machine moves to
# backports, now or on an upgrade.
#
# With --tests it also keeps Debian 12's adb 29 in .tools/adb-29/ (run through
# .tools/adb-29/adb) for the tests of an adb that cannot pair. With --tests,
# --package or --release on Debian 12 it also keeps in .tools/aapt-libs/ the
# libraries bookworm's aapt was built against: backports' android-libziparchive
# 34 (which adb 34 needs) breaks bookworm's aapt (a symbol lookup error), and
# .tools/aapt-libs/aapt runs it with its own (scripts/package.sh uses it then);
# apt installs it beside adb 34 with backports' android-libutils and 7zip.
# Both are Debian's packages, fetched with apt-get download (or from Debian's
# pool where no index lists them) and checked against the SHA-256 pinned below.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build_pkgs=(qt6-base-dev qt6-svg-dev libqt6svg6 qt6-httpserver-dev qcoro-qt6-dev qtkeychain-qt6-dev
  libqrencode-dev libsodium-dev libarchive-dev libopencc-dev pkg-config cmake ninja-build g++ adb unzip zip fonts-noto-cjk fonts-noto-color-emoji
  qt6-translations-l10n unicode-data bzip2 android-libboringssl-dev)
# android-libboringssl-dev: the simulated TV pairs with BoringSSL's SPAKE2, as adb does.
test_pkgs=(xvfb xauth dbus dbus-x11 gnome-keyring libsecret-1-0 libsecret-tools openssl zbar-tools clang libclang-rt-dev xdg-utils
  apt-utils gnupg dpkg-dev aapt avahi-daemon avahi-utils iproute2)
# avahi-daemon, avahi-utils, iproute2: the scan's test against Debian's real
# daemon, which runs only inside network namespaces the test makes; the
# machine's own daemon is not started by the install (see below).
# Every name here exists on Debian 12 and Debian 13 alike: libclang-rt-dev is the
# runtime of the release's default clang (libclang-rt-14-dev on 12, -19- on 13).

# dpkg-shlibdeps (dpkg-dev) and file work out the Debian package's Depends: from the binary.
package_pkgs=(dpkg-dev file aapt librsvg2-bin)
# Publishing a release: the apt repository's indexes and their signatures.
release_pkgs=(apt-utils gnupg zip)

want=("${build_pkgs[@]}")
old_adb=no
case "${1:-}" in
  --tests) want+=("${test_pkgs[@]}"); old_adb=yes ;;
  --package) want+=("${package_pkgs[@]}") ;;
  --release) want+=("${package_pkgs[@]}" "${release_pkgs[@]}") ;;
esac

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
arch=$(dpkg --print-architecture)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# installed_from NAME VERSION: installed, at VERSION or later
installed_from() { installed "$1" && dpkg --compare-versions "$(dpkg-query -W -f='${Version}' "$1")" ge "$2"; }
wanted() { local p; for p in "${want[@]}"; do [ "$p" = "$1" ] && return 0; done; return 1; }

# The version each package must have at least, and where it comes from.
declare -A floor=([adb]=1:34)
declare -A from=()
if [ "$codename" = bookworm ]; then
  floor[android-libboringssl-dev]=14
  from[adb]=bookworm-backports
  from[android-libboringssl-dev]=bookworm-backports
  # bookworm's aapt depends on android-libutils, whose bookworm build wants
  # bookworm's android-libbase, which adb 34 replaces: apt installs aapt beside
  # adb 34 only with backports' android-libutils. That one's libbacktrace loads
  # 7z.so, which bookworm's 7zip (7zz alone) lacks and backports' 7zip has. The
  # system's aapt still fails then; .tools/aapt-libs/ below runs it.
  if wanted aapt; then
    want+=(android-libutils 7zip)
    floor[android-libutils]=1:34 from[android-libutils]=bookworm-backports
    floor[7zip]=23 from[7zip]=bookworm-backports
  fi
fi

missing=()
for p in "${want[@]}"; do
  if [ -n "${floor[$p]:-}" ]; then installed_from "$p" "${floor[$p]}" && continue
  else installed "$p" && continue; fi
  missing+=("$p${from[$p]:+/${from[$p]}}")
done

# The Debian mirror apt's sources name (deb.debian.org when none).
debian_mirror() {
  local mirror
  mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
    grep -E '^(URIs:|deb )' | grep -oE 'https?://[^ ]+/debian/?( |$)' | grep -v '/linux/debian' | head -1 | tr -d ' ' || true)
  mirror=${mirror:-http://deb.debian.org/debian}
  echo "${mirror%/}"
}

if [ ${#missing[@]} -gt 0 ]; then
  if [[ " ${missing[*]}" == *"/bookworm-backports"* ]] &&
     ! grep -qsE '^[^#]*bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; then
    list=/etc/apt/sources.list.d/bookworm-backports.sources
    echo "Adding $list: Debian's bookworm-backports (main only, signed by Debian's archive keyring)," \
      "for adb 34, which pairs with a TV's 无线调试 code (bookworm's adb 29 cannot). apt takes from it" \
      "only what is asked for as NAME/bookworm-backports (its priority is 100): adb and android-libboringssl-dev (with aapt also android-libutils and 7zip)."
    printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$(debian_mirror)" | $SUDO tee "$list" >/dev/null
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # Installing avahi-daemon starts it on the machine; the tests only run their
  # own copies, so nothing is started while a policy of ours is in place.
  policy=""
  if [[ " ${missing[*]} " == *" avahi-daemon "* ]] && [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\n# Quorrel deps.sh: no daemon starts while packages are installed\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    trap '$SUDO rm -f "$policy"' EXIT
  fi
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  if [ -n "$policy" ]; then $SUDO rm -f "$policy"; trap - EXIT; fi
fi

# The adb on the PATH must be one that pairs.
adb_major=$( (adb version 2>/dev/null || true) | sed -n 's/^Version \([0-9]*\)\..*/\1/p')
if [ "${adb_major:-0}" -lt 30 ]; then
  echo "adb on the PATH ($(command -v adb || echo none), version ${adb_major:-unknown}) cannot pair with a TV (adb 30 or later can)." >&2
  exit 1
fi

# --- Debian's own packages kept in the project folder, each checked against
# its pinned SHA-256: NAME VERSION SHA256 (Debian's pool path follows from
# the source package: android-platform-tools, or android-platform-external-boringssl).
adb29_debs="
adb 1:29.0.6-28 a12693b0fab2edd8389017ce4589f59d11770dcdb585f090f3eff26f4a7d2dbc
android-libbase 1:29.0.6-28 c651582c9beb229b6a4581eef5d03796293aa2da3b602eafc5427b198060819f
android-libcutils 1:29.0.6-28 12ac0a99beb683269d77af09bf80ddd7b8c428fda442c05070ea3ff50429718c
android-liblog 1:29.0.6-28 d495761ec2dc87070f6ac75c771d221d05e2be387cbaeab7e7c7fcd740ce4ce2
android-libboringssl 13.0.0+r24-2 638b90834022a5dfe46c13778481d1d22b9b54eabee26a7bddf83253c14c009b
"
# What bookworm's aapt 1:10.0.0+r36-10 loads at the versions it was built against.
aapt_debs="
android-libziparchive 1:29.0.6-28 e6d674143b948017a96740f449547799127feba75109875446c89e0e05a3e29d
android-libbase 1:29.0.6-28 c651582c9beb229b6a4581eef5d03796293aa2da3b602eafc5427b198060819f
android-liblog 1:29.0.6-28 d495761ec2dc87070f6ac75c771d221d05e2be387cbaeab7e7c7fcd740ce4ce2
android-libutils 1:29.0.6-28 c9554365cd0d20ac22138195963b2b790e45fc3edade3626a05311a9cae5cf36
android-libcutils 1:29.0.6-28 12ac0a99beb683269d77af09bf80ddd7b8c428fda442c05070ea3ff50429718c
android-libbacktrace 1:29.0.6-28 78733043d8e8f5906eb969a18c3178c1898f50d3684de23398a3eeb7ba7ea122
"
multiarch=x86_64-linux-gnu

# unpack_debs FOLDER LIST: Debian's packages of LIST extracted into FOLDER/root.
# On Debian 12 apt-get download takes them through bookworm's signed index;
# elsewhere (or when the index no longer lists them) from Debian's pool.
unpack_debs() {
  local folder=$1 list=$2 debs name version sum file source
  debs=$(mktemp -d "$repo/.tools/debs.XXXXXX")
  chmod 755 "$debs" && mkdir "$debs/apt"
  # apt's download sandbox user writes into it.
  [ "$(id -u)" -ne 0 ] || ! id _apt >/dev/null 2>&1 || chown _apt "$debs/apt"
  while read -r name version sum; do
    [ -n "$name" ] || continue
    file=${name}_${version#*:}_$arch.deb
    if ! { [ "$codename" = bookworm ] &&
           (cd "$debs/apt" && apt-get download -q "$name=$version" >/dev/null 2>&1) && mv "$debs/apt/"*.deb "$debs/$file"; }; then
      case $name in android-libboringssl) source=android-platform-external-boringssl ;; *) source=android-platform-tools ;; esac
      /usr/lib/apt/apt-helper download-file "$(debian_mirror)/pool/main/a/$source/$file" "$debs/apt/$file" "SHA256:$sum" >/dev/null
      mv "$debs/apt/$file" "$debs/$file"
    fi
    if [ "$(sha256sum "$debs/$file" | cut -d' ' -f1)" != "$sum" ]; then
      echo "$file is not the package pinned here (SHA-256 $sum); nothing unpacked." >&2
      rm -rf "$debs"
      return 1
    fi
  done <<<"$list"
  rm -rf "$folder" && mkdir -p "$folder/root"
  for file in "$debs"/*.deb; do dpkg-deb -x "$file" "$folder/root"; done
  rm -rf "$debs"
}

says_29() { [[ "$("$1" version 2>/dev/null || true)" == *$'\n'"Version 29.0.6"* ]]; }
if [ "$old_adb" = yes ] && ! says_29 .tools/adb-29/adb; then
  if [ "$arch" != amd64 ]; then
    echo "No adb 29 for the tests of an adb that cannot pair: only its amd64 packages are pinned here; those tests skip." >&2
  else
    echo "Keeping Debian 12's adb 29.0.6 in .tools/adb-29/ for the tests of an adb that cannot pair."
    mkdir -p .tools
    unpack_debs .tools/adb-29 "$adb29_debs"
    # adb's RUNPATH is Debian's /usr/lib/$multiarch/android, where adb 34's libraries
    # are; LD_LIBRARY_PATH comes before a RUNPATH, so adb 29 loads its own.
    cat >.tools/adb-29/adb <<EOF
#!/bin/sh
# Debian 12's adb 29.0.6 with its own libraries (made by scripts/deps.sh --tests).
here=\$(dirname "\$(readlink -f "\$0")")
LD_LIBRARY_PATH="\$here/root/usr/lib/$multiarch/android\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}" \\
  exec "\$here/root/usr/lib/android-sdk/platform-tools/adb" "\$@"
EOF
    chmod 755 .tools/adb-29/adb
    says_29 .tools/adb-29/adb ||
      { echo ".tools/adb-29/adb does not run:" >&2; .tools/adb-29/adb version >&2; exit 1; }
  fi
fi

# bookworm's aapt, broken by backports' android-libziparchive 34, runs with its own libraries.
aapt_said=$(aapt version 2>&1 || true)
if wanted aapt && [[ "$aapt_said" == *"symbol lookup error"* || "$aapt_said" == *"error while loading shared libraries"* ]] &&
   ! .tools/aapt-libs/aapt version >/dev/null 2>&1; then
  if [ "$codename" != bookworm ] || [ "$arch" != amd64 ]; then
    echo "aapt does not run here (${aapt_said%%$'\n'*}), and no libraries for it are pinned for $codename/$arch." >&2
    exit 1
  fi
  echo "bookworm's aapt fails beside adb 34's android-libziparchive; keeping its own libraries in .tools/aapt-libs/."
  mkdir -p .tools
  unpack_debs .tools/aapt-libs "$aapt_debs"
  # libbacktrace 29 loads 7z.so from p7zip's folder; backports' 7zip has it in its own.
  cat >.tools/aapt-libs/aapt <<EOF
#!/bin/sh
# Debian 12's aapt with the libraries it was built against (made by scripts/deps.sh).
here=\$(dirname "\$(readlink -f "\$0")")
LD_LIBRARY_PATH="\$here/root/usr/lib/$multiarch/android:/usr/lib/p7zip:/usr/lib/7zip\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}" \\
  exec /usr/bin/aapt "\$@"
EOF
  chmod 755 .tools/aapt-libs/aapt
  .tools/aapt-libs/aapt version >/dev/null 2>&1 ||
    { echo ".tools/aapt-libs/aapt does not run:" >&2; .tools/aapt-libs/aapt version >&2; exit 1; }
fi
