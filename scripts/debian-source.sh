#!/usr/bin/env bash
# Fetches a Debian source package, with Debian's patches applied, into a
# folder of the build tree, for the Windows configuration's copies of
# libraries Debian ships only for Linux.
#
#   scripts/debian-source.sh <package> <version> <destination>
#
# Prints the unpacked source folder. Does nothing when <destination> already
# holds that version. apt reads a sources list of its own in a temporary
# folder; the machine's apt configuration is neither read for sources nor
# changed.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 <package> <version> <destination>" >&2
  exit 2
fi
package=$1
version=$2
dest=$3
stamp="$dest/.fetched-$package-$version"

if [ -f "$stamp" ]; then
  cat "$stamp"
  exit 0
fi

for tool in apt-get dpkg-source; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$0: $tool is missing (scripts/install-deps.sh installs dpkg-dev)" >&2
    exit 1
  fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/sources" "$tmp/lists/partial" "$tmp/cache/archives/partial"
cat >"$tmp/sources/deb-src.sources" <<SOURCES
Types: deb-src
URIs: ${KESTREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: ${KESTREL_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES

apt_options=(
  -o "Dir::Etc::SourceParts=$tmp/sources"
  -o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::State::Lists=$tmp/lists"
  -o "Dir::Cache=$tmp/cache"
  -o "Debug::NoLocking=1"
  -q
)

apt-get "${apt_options[@]}" update >"$tmp/update.log" 2>&1 || {
  cat "$tmp/update.log" >&2
  exit 1
}

mkdir -p "$dest"
work="$dest/.fetch-$package"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get "${apt_options[@]}" source "$package=$version") \
  >"$tmp/source.log" 2>&1 || {
  cat "$tmp/source.log" >&2
  exit 1
}

src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
if [ -z "$src" ]; then
  echo "$0: apt-get source $package=$version unpacked nothing" >&2
  exit 1
fi
rm -rf "$dest/$package"
mv "$src" "$dest/$package"
rm -rf "$work"
echo "$dest/$package" >"$stamp"
echo "$dest/$package"
