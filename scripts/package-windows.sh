#!/usr/bin/env bash
# The release package of the plug-in: the 32-bit ks6export.dll, the KS-6 template in the folder where
# the plug-in looks for it ("\Template\Excel\КС6-Простыня.xls" beside the library), the readme (Russian
# first, then English: where the files go, what the plug-in adds to the host, how to remove it) and the
# licences of the third-party code linked into the DLL, in one zip file named with the project's version.
# Then it checks the package: its listing, the readme and the DLL's version resource.
#   KS6_WIN32_DIR  the i686 build folder (default build-win32); the package is
#                  <folder>/ks6export-<version>-win32.zip
#   KS6_WIN_JOBS   parallel build jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KS6_WIN32_DIR:-build-win32}
jobs=${KS6_WIN_JOBS:-2}

scripts/install-deps.sh win32
source scripts/common.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKS6_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" "${ks6_launcher[@]}" >/dev/null
cmake --build "$build" --target ks6export -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging/Template/Excel"
i686-w64-mingw32-strip --strip-unneeded -o "$staging/ks6export.dll" "$build/bin/ks6export.dll"
cp "Template/Excel/КС6-Простыня.xls" "$staging/Template/Excel/"
# Texts for Notepad: UTF-8 with a byte-order mark, CRLF line ends.
for text in README.txt THIRD-PARTY-LICENSES.txt; do
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "packaging/windows/$text" | { printf '\xEF\xBB\xBF'; cat; } \
    >"$staging/$text"
done
package="$root/$build/ks6export-$version-win32.zip"
rm -f "$root/$build"/ks6export-*win32.zip
rm -f "$package"
# Python's zipfile marks the Cyrillic name as UTF-8 (flag bit 11), which Windows' own unpacker honours;
# Info-ZIP's zip keeps the raw bytes, which Windows reads in the OEM code page.
/usr/bin/python3 - "$staging" "$package" <<'PY'
import os, sys, zipfile
staging, package = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as archive:
    for folder, _, files in sorted(os.walk(staging)):
        for name in sorted(files):
            path = os.path.join(folder, name)
            archive.write(path, os.path.relpath(path, staging))
PY
/usr/bin/python3 scripts/check-windows-package.py "$package" "$version"
echo "$package"
