#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, each only when it is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fontconfig
  clang-format imagemagick clang libclang-rt-14-dev
  python3 python3-olefile python3-xlrd python3-xlwt python3-msoffcrypto-tool python3-cryptography
  libreoffice-calc-nogui poppler-utils gnumeric
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 locales
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
