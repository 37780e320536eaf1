#!/usr/bin/env bash
# Every test: installs what is missing, checks the formatting, builds and runs the whole suite
# (unit and interoperability tests), then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, a bounded libFuzzer run of the reader, and the Windows build: the 32-bit
# plug-in's export and import tables checked and the 64-bit tests run under wine64 (scripts/test-windows.sh;
# KS6_WINDOWS=0 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)

echo "== formatting"
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp' 2>/dev/null || find . -name '*.[ch]pp' -not -path './build*')
if ((${#sources[@]})); then
  clang-format --dry-run --Werror "${sources[@]}"
fi

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKS6_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit

echo "== the reader under libFuzzer for a bounded time (clang, ASan+UBSan)"
tests/fuzz/run.sh 60 build-fuzz

if [ "${KS6_WINDOWS:-1}" != 0 ]; then
  echo "== the Windows build: the i686 plug-in DLL, the x86_64 tests under wine64"
  windows_start=$(date +%s)
  KS6_WIN_JOBS=$jobs KS6_WIN_TIMEOUT=${KS6_WIN_TIMEOUT:-1800} scripts/test-windows.sh
  echo "the Windows build and tests took $(($(date +%s) - windows_start)) s"
fi

echo "== all tests passed"
