#!/usr/bin/env bash
# The Windows build: installs the cross compilers and wine when missing, builds the 32-bit plug-in and
# checks its export and import tables, builds the 64-bit tests and runs them under wine64 in a fresh,
# headless prefix that is removed afterwards, with no wine process left behind.
#   KS6_WIN_JOBS     parallel build jobs (default 2)
#   KS6_WIN_TIMEOUT  seconds allowed for the whole wine test run (default 1200)
#   KS6_WIN_TESTS    a ctest -R expression to run only some tests
#   KS6_WIN_BUILD=0  run what the build folders hold, without configuring and building
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${KS6_WIN_JOBS:-2}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

echo "== Windows packages"
packages=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 fonts-liberation2 locales googletest cmake ninja-build)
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
# Wine takes the code page and the locale settings from the Russian locale: 1251, "," and ";".
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi

build=${KS6_WIN_BUILD:-1}

echo "== i686: the plug-in DLL"
if [ "$build" = 1 ]; then
  cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=Release -DKS6_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" >/dev/null
  if cmake --build build-win32 --target help | grep -q '^ks6export:'; then
    cmake --build build-win32 --target ks6export -j "$jobs"
  else
    cmake --build build-win32 --target ks6_platform -j "$jobs"
  fi
fi
dll=build-win32/bin/ks6export.dll
if [ -f build-win32/bin/libks6export.dll ] && [ ! -f "$dll" ]; then
  echo "the plug-in is built as libks6export.dll; the host and shared_library_file_name expect ks6export.dll"
  exit 1
fi
if [ -f "$dll" ]; then
  echo "== i686: exports and imports of $dll"
  dump=$(i686-w64-mingw32-objdump -p "$dll")
  fail=0
  grep -q 'Magic[[:space:]]*010b' <<<"$dump" || { echo "not a PE32 (32-bit) library"; fail=1; }
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -E '^[[:space:]]+\[' | awk '{print $NF}')
  if [ "$exports" != "GetEventHandlerInfo" ]; then
    echo "expected exactly one export, GetEventHandlerInfo; found: ${exports:-none}"
    fail=1
  fi
  allowed='^(ADVAPI32|GDI32|KERNEL32|msvcrt|ole32|OLEAUT32|SHELL32|USER32|COMCTL32)\.dll$'
  while read -r name; do
    grep -qiE "$allowed" <<<"$name" || { echo "imports a library that not every Windows has: $name"; fail=1; }
  done < <(grep 'DLL Name:' <<<"$dump" | awk '{print $3}')
  ((fail == 0)) || exit 1
  echo "exports: $exports; imports: $(grep 'DLL Name:' <<<"$dump" | awk '{print $3}' | tr '\n' ' ')"
else
  echo "(no ks6export target yet: the DLL check is skipped)"
fi

echo "== x86_64: the tests"
if [ "$build" = 1 ]; then
  cmake -S . -B build-win64 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" >/dev/null
  cmake --build build-win64 -j "$jobs"
fi

echo "== x86_64: the tests under wine64"
WINEPREFIX=$(mktemp -d /tmp/ks6-wine.XXXXXX)
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  WINEPREFIX=$WINEPREFIX "$wineserver" -k >/dev/null 2>&1 || true
  WINEPREFIX=$WINEPREFIX "$wineserver" -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# The order matters: a settled prefix, then a persistent server, then wine's services started with
# their output sent away (else they inherit the first test's standard error and ctest waits forever).
timeout 300 "$wine" wineboot --init >/dev/null 2>&1
timeout 60 "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
timeout 120 "$wineserver" -w
"$wineserver" -p
timeout 120 "$wine" wineboot >/dev/null 2>&1
ctest_args=(--test-dir build-win64 --output-on-failure --timeout 600 -j "$jobs")
[ -n "${KS6_WIN_TESTS:-}" ] && ctest_args+=(-R "$KS6_WIN_TESTS")
timeout "${KS6_WIN_TIMEOUT:-1200}" ctest "${ctest_args[@]}"
echo "== Windows tests passed"
