#!/usr/bin/env bash
# Installs what a stock machine lacks to build and test Kestrel. Debian
# packages only; does nothing when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ googletest libssl-dev nlohmann-json3-dev
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64
  python3 python3-jinja2
  clang-14 libclang-rt-14-dev clang-format libbenchmark-dev
  dpkg-dev
  libopenxr-dev
  libicu-dev icu-devtools
  libcurl4-openssl-dev openssl libgnutls30
  libsimdjson-dev
  libcairo2-dev fonts-dejavu-core
)

# The MCP client of the end-to-end session runs on Node.js; the machine's
# own is used when there is one.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q \
  --no-install-recommends "${missing[@]}"
