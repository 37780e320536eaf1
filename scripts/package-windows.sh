#!/usr/bin/env bash
# The release package of the plug-in: the 32-bit ks6export.dll and the KS-6 template in the folder where
# the plug-in looks for it ("\Template\Excel\КС6-Простыня.xls" beside the library), in one zip file.
#   KS6_WIN32_DIR  the i686 build folder (default build-win32); the package is <folder>/ks6export-win32.zip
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

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging/Template/Excel"
i686-w64-mingw32-strip --strip-unneeded -o "$staging/ks6export.dll" "$build/bin/ks6export.dll"
cp "Template/Excel/КС6-Простыня.xls" "$staging/Template/Excel/"
package="$root/$build/ks6export-win32.zip"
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
    for entry in archive.infolist():
        print(f"{entry.file_size:>10}  {entry.filename}")
PY
echo "$package"
