#!/usr/bin/env bash
# scripts/release.sh as the maker meets it, without root and without real
# builds: stand-ins for the package and the bundle, real gpg and
# apt-ftparchive, a site folder of the test's own. What must be refused is,
# and publishes nothing; what is published carries every index under each
# hash its Release names.
#   bash ReleaseRefusalsTest.sh <source folder>
set -uo pipefail
src=$(realpath "$1")
for tool in gpg apt-ftparchive dpkg-deb iconv sha512sum; do
  command -v "$tool" >/dev/null || { echo "release refusals: $tool is missing"; exit 1; }
done
t=$(mktemp -d)
export GNUPGHOME=$t/keys
cleanup() { gpgconf --kill gpg-agent 2>/dev/null; rm -rf "$t"; }
trap cleanup EXIT
failures=0
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- a copy of the release script among stand-ins for what it builds
repo=$t/repo
mkdir -p "$repo/scripts" "$repo/packaging/site"
cp "$src/scripts/release.sh" "$repo/scripts/"
cp "$src"/packaging/site/store*.html.in "$repo/packaging/site/"
here=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
n=$(. /etc/os-release && echo "${VERSION_ID%%.*}")
printf '#!/usr/bin/env bash\nexit 0\n' >"$repo/scripts/deps.sh"
printf '#!/usr/bin/env bash\necho "no other release here" >&2; exit 1\n' >"$repo/scripts/package-in-root.sh"
# Debian's adb for Debian 12, as bookworm-backports would give it (no download here).
cat >"$repo/scripts/debian-adb.sh" <<'EOF'
#!/usr/bin/env bash
set -eu
tree=$(mktemp -d)
mkdir -p "$tree/DEBIAN" "$1"
printf 'Package: adb\nVersion: 1:34.0.5-12~bpo12+1\nArchitecture: amd64\nMaintainer: Test <t@test>\nDescription: test\n' >"$tree/DEBIAN/control"
dpkg-deb --root-owner-group -Zgzip --build "$tree" "$1/adb_34.0.5-12~bpo12+1_amd64.deb" >/dev/null
rm -rf "$tree"
EOF
cat >"$repo/scripts/package.sh" <<EOF
#!/usr/bin/env bash
# A package of \$STUB_VERSION holding the archive key it was given and its apt source.
set -eu
keyring=\$(sed -n 's/.*-DQRL_ARCHIVE_KEYRING=\([^ ]*\).*/\1/p' <<<"\$QRL_CMAKE_ARGS")
tree=\$(mktemp -d)
mkdir -p "\$tree/DEBIAN" "\$tree/usr/share/keyrings" "\$tree/usr/share/quorrel" build-package
cp "\$keyring" "\$tree/usr/share/keyrings/quorrel-archive-keyring.gpg"
printf 'Types: deb\nSuites: $here\n' >"\$tree/usr/share/quorrel/quorrel.sources"
echo "\${STUB_CONTENT:-first}" >"\$tree/usr/share/quorrel/content"
printf 'Package: quorrel\nVersion: %s+deb$n\nArchitecture: amd64\nMaintainer: Test <t@test>\nDescription: test\n' "\$STUB_VERSION" >"\$tree/DEBIAN/control"
rm -f build-package/*.deb
dpkg-deb --root-owner-group -Zgzip --build "\$tree" "build-package/quorrel_\${STUB_VERSION}+deb${n}_amd64.deb" >/dev/null
rm -rf "\$tree"
EOF
cat >"$repo/scripts/bundle.sh" <<'EOF'
#!/usr/bin/env bash
set -eu
mkdir -p build-release/share/quorrel build-release/bundle/Quorrel.app build-release/bin
printf '{\n  "version": "%s"\n}\n' "$STUB_VERSION" >build-release/share/quorrel/info.json
rm -f build-release/bundle/*.zip
echo "bundle $STUB_VERSION ${STUB_CONTENT:-first}" >"build-release/bundle/Quorrel-$STUB_VERSION-linux.zip"
printf '#!/bin/sh\nexit 0\n' >build-release/bin/quorrel-sign
chmod +x build-release/bin/quorrel-sign
EOF

# --- two archive keys and two bundle keys
mkdir -m 700 "$GNUPGHOME"
for who in A B; do
  gpg --batch --quiet --pinentry-mode loopback --passphrase '' --quick-gen-key "Quorrel test $who <$who@test>" ed25519 sign never  2>/dev/null
  fpr=$(gpg --batch --with-colons --list-secret-keys "$who@test" | awk -F: '$1 == "fpr" {print $10; exit}')
  gpg --batch --pinentry-mode loopback --passphrase '' --armor --export-secret-keys "$fpr" >"$t/$who.asc"
done
edA=$(printf 'a%.0s' $(seq 128))
edB=$(printf 'b%.0s' $(seq 128))
site=$t/site

publish() { # publish VERSION ARCHIVE-KEY ED-KEY [VAR=VALUE …]: release.sh's output in $t/out
  local version=$1 key=$2 ed=$3
  shift 3
  (cd "$repo" && env -i PATH="$PATH" HOME="$t/home" LANG=C.UTF-8 QRL_WEB_BASE=https://quorrel.test \
    QRL_RELEASE_SUITES="$here" STUB_VERSION="$version" QUORREL_ARCHIVE_KEY="$key" QUORREL_SIGNING_KEY="$ed" \
    QRL_RELEASE_NOTES="修好了两处" "$@" bash scripts/release.sh "$site") >"$t/out" 2>&1
}
refused() { # refused WHAT PATTERN (after a publish that should have failed)
  local code=$1 what=$2 pattern=$3
  if [ "$code" -eq 0 ]; then bad "$what was published"; return; fi
  grep -q -- "$pattern" "$t/out" || bad "$what: no word of it ($(tail -1 "$t/out"))"
}
site_state() { find "$site" -type f -exec sha256sum {} + 2>/dev/null | sort; }

# Refused before anything exists.
publish 1.0.0 "" "$edA"; refused $? "no archive key" "QUORREL_ARCHIVE_KEY is not set"
cp "$t/A.asc" "$repo/inside.asc"
publish 1.0.0 "$repo/inside.asc" "$edA"; refused $? "a key inside the repository" "lies inside the repository"
rm "$repo/inside.asc"
publish 1.0.0 "$t/A.asc" "$edA" QRL_RELEASE_NOTES="$(printf '\xc4\xe3\xba\xc3')"; refused $? "notes in GBK" "is not UTF-8"
[ ! -e "$site" ] || bad "a refused publish left a site folder"

# The first publication.
publish 1.0.0 "$t/A.asc" "$edA" || bad "1.0.0 was not published: $(tail -3 "$t/out")"
dist=$site/apt/dists/$here
[ -f "$dist/InRelease" ] || bad "no InRelease"
grep -q '"notes":"修好了两处"' "$site/quorrel/api/update/linux.json" || bad "the notes are not in the update answer"
# Debian 12's suites carry Debian's adb 34 (the package needs it), filed apart from Quorrel's own.
if [ "$here" = bookworm ]; then
  for suite in bookworm stable; do
    grep -q '^Filename: pool/bookworm-backports/adb_34.0.5-12~bpo12+1_amd64.deb$' "$site/apt/dists/$suite/main/binary-amd64/Packages" ||
      bad "the $suite suite does not list Debian's adb 34"
  done
  grep -q "^Package: quorrel$" "$site/apt/dists/bookworm/main/binary-amd64/Packages" || bad "the bookworm suite does not list quorrel"
  grep -qF 'sudo apt update &amp;&amp; sudo apt install ./quorrel_1.0.0+deb12_amd64.deb' "$site/store/index.html" ||
    bad "the store page does not say how the Debian 12 file installs with the source"
fi
# Every index is under each hash Release names that apt fetches by.
check_by_hash() {
  for hash in SHA256 SHA512; do
    grep -q "^$hash:" "$dist/Release" || bad "Release names no $hash"
    awk -v h="$hash:" '$0 == h {on = 1; next} /^[^ ]/ {on = 0} on && $3 ~ /binary-.*\/Packages/ {print $1, $3}' "$dist/Release" |
      while read -r sum file; do
        [ -f "$dist/$(dirname "$file")/by-hash/$hash/$sum" ] || echo "FAIL: $file is not under by-hash/$hash"
      done
  done
}
check_by_hash | tee "$t/by-hash"
[ -s "$t/by-hash" ] && failures=$((failures + 1))
before=$(site_state)

# Signed with another archive key, or bundles of another key: refused, the site as it was.
publish 1.0.1 "$t/B.asc" "$edA"; refused $? "a site signed with another archive key" "signed with the archive key"
publish 1.0.1 "$t/A.asc" "$edB"; refused $? "bundles of another Ed25519 key" "another Ed25519 key"
# The same version with other content: apt already holds its hash.
publish 1.0.0 "$t/A.asc" "$edA" STUB_CONTENT=other; refused $? "1.0.0 again with other content" "already published with other content"
[ "$(site_state)" = "$before" ] || bad "a refused publish changed the site"

# The next version: published, and the first one's indexes stay reachable by hash.
old=$(ls "$dist/main/binary-amd64/by-hash/SHA512")
publish 1.0.1 "$t/A.asc" "$edA" || bad "1.0.1 was not published: $(tail -3 "$t/out")"
for sum in $old; do [ -f "$dist/main/binary-amd64/by-hash/SHA512/$sum" ] || bad "1.0.0's index $sum is gone"; done
check_by_hash | tee "$t/by-hash"
[ -s "$t/by-hash" ] && failures=$((failures + 1))
grep -q '"version":"1.0.1"' "$site/quorrel/api/update/linux.json" || bad "the update answer does not name 1.0.1"

if [ "$failures" -gt 0 ]; then
  echo "release refusals: $failures failed"
  exit 1
fi
echo "release refusals: every refusal held, and both publications are whole"
