#!/usr/bin/env bash
# The Windows build: installs the cross compilers and wine when missing, compiles every target for
# i686 (the product is 32-bit; the programs cannot run here, but compiling them shows what only 32 bits
# show) and checks the plug-in's export and import tables, builds the 64-bit tests and runs them under
# wine64 in a fresh, headless prefix that is removed afterwards, with no wine process left behind.
#   KS6_WIN_JOBS     parallel build jobs (default 2)
#   KS6_WIN_TIMEOUT  seconds allowed for the whole wine test run (default 1200)
#   KS6_WIN_TESTS    a ctest -R expression to run only some tests
#   KS6_WIN_BUILD=0  run what the build folders hold, without configuring and building
#   KS6_WIN32_DIR    the i686 build folder (default build-win32)
#   KS6_WIN64_DIR    the x86_64 build folder (default build-win64)
#   KS6_WIN_TARGETS  x86_64 targets to build instead of all of them, e.g. "test_plugin ks6export"
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/common.sh
jobs=${KS6_WIN_JOBS:-2}
win32_dir=${KS6_WIN32_DIR:-build-win32}
win64_dir=${KS6_WIN64_DIR:-build-win64}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

echo "== Windows packages"
scripts/install-deps.sh windows

build=${KS6_WIN_BUILD:-1}

echo "== i686: every target, the tests and the interoperability drivers included"
if [ "$build" = 1 ]; then
  build_start=$SECONDS
  cmake -S . -B "$win32_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKS6_TESTS=ON -DKS6_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" "${ks6_launcher[@]}" >/dev/null
  # A Windows build leaves the drivers out of "all" (nothing runs them there); they are named here.
  drivers=()
  for driver in tests/interop/drivers/*.cpp; do drivers+=("$(basename "$driver" .cpp)"); done
  cmake --build "$win32_dir" -j "$jobs" --target all "${drivers[@]}"
  echo "(the i686 build took $((SECONDS - build_start)) s)"
fi
dll=$win32_dir/bin/ks6export.dll
if [ ! -f "$dll" ]; then
  echo "$dll is missing; the host loads the plug-in under exactly that name"
  exit 1
fi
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
echo "== i686: the version resource of $dll"
/usr/bin/python3 scripts/check-windows-package.py --dll "$dll" \
  "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win32_dir/CMakeCache.txt")"

echo "== x86_64: the tests"
if [ "$build" = 1 ]; then
  cmake -S . -B "$win64_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKS6_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" "${ks6_launcher[@]}" >/dev/null
  build_start=$SECONDS
  read -r -a targets <<<"${KS6_WIN_TARGETS:-all}"
  cmake --build "$win64_dir" -j "$jobs" --target "${targets[@]}"
  echo "(the x86_64 build took $((SECONDS - build_start)) s)"
fi

echo "== x86_64: the tests under wine64"
WINEPREFIX=$(mktemp -d /tmp/ks6-wine.XXXXXX)
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  trap - EXIT INT TERM
  WINEPREFIX=$WINEPREFIX "$wineserver" -k >/dev/null 2>&1 || true
  WINEPREFIX=$WINEPREFIX timeout 60 "$wineserver" -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# The order matters: a settled prefix, then a persistent server, then wine's services started with
# their output sent away (else they inherit the first test's standard error and ctest waits forever).
timeout 300 "$wine" wineboot --init >/dev/null 2>&1
timeout 60 "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
timeout 120 "$wineserver" -w
"$wineserver" -p
timeout 120 "$wine" wineboot >/dev/null 2>&1
ctest_args=(--test-dir "$win64_dir" --output-on-failure --timeout 600 -j "$jobs")
[ -n "${KS6_WIN_TESTS:-}" ] && ctest_args+=(-R "$KS6_WIN_TESTS")
timeout "${KS6_WIN_TIMEOUT:-1200}" ctest "${ctest_args[@]}"
# The workbook of the Windows end-to-end export against the posix export of the same estimate.
win_workbook="$win64_dir/e2e/ks6_windows.xls"
if [ -f "$win_workbook" ] && [ -z "${KS6_WIN_TESTS:-}" ]; then
  echo "== the Windows export against the posix export of the same estimate"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKS6_WERROR=ON "${ks6_launcher[@]}" >/dev/null
  cmake --build build -j "$jobs" --target ks6-export ks6export >/dev/null
  posix_run=$(mktemp -d)
  cp -r samples/estimate.json samples/books "$posix_run/"
  HOME="$posix_run" LANG=C.UTF-8 LC_ALL=C.UTF-8 build/bin/ks6-export "$posix_run/estimate.json" >"$posix_run/export.log"
  status=0
  /usr/bin/python3 tests/win32/compare_export.py "$win_workbook" "$(tail -n 1 "$posix_run/export.log")" || status=$?
  rm -rf "$posix_run"
  [ "$status" = 0 ] || exit "$status"
fi
echo "== Windows tests passed ($SECONDS s in all)"
