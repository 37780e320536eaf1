#!/usr/bin/env bash
# Every test: installs what is missing, checks the formatting and the layer order, builds everything
# with gcc (warnings as errors) and runs the whole suite (unit and interoperability tests, the replay of
# the fuzz corpora and past crash inputs), builds and runs a consumer of the installed .xls package,
# builds everything again with clang under AddressSanitizer and UndefinedBehaviorSanitizer (with the
# libFuzzer targets, so that one build serves both) and runs the unit tests and fuzz replays there,
# fuzzes every parser for a bounded time, and runs the Windows part:
# every target compiled for i686, the 32-bit plug-in's export and import tables checked, the 64-bit tests
# run under wine64 (scripts/test-windows.sh; KS6_WINDOWS=0 leaves it out). Each stage prints its time.
#   KS6_FUZZ_SECONDS  fuzzing time of each parser (default 25)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
jobs=$(nproc)
fuzz_seconds=${KS6_FUZZ_SECONDS:-25}

stage "packages"
scripts/install-deps.sh test

stage "formatting"
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp' 2>/dev/null || find . -name '*.[ch]pp' -not -path './build*')
if ((${#sources[@]})); then
  clang-format --dry-run --Werror "${sources[@]}"
fi

stage "layer order"
/usr/bin/python3 scripts/check-layers.py

stage "build: gcc, warnings as errors (build)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKS6_TESTS=ON -DKS6_WERROR=ON \
  "${ks6_launcher[@]}" >/dev/null
cmake --build build -j "$jobs"

stage "tests: unit, interoperability, fuzz replays"
ctest --test-dir build --output-on-failure -j "$jobs"

stage "the .xls library as a package: a consumer outside the tree"
tests/package_consumer/run.sh build

stage "build: clang, AddressSanitizer and UndefinedBehaviorSanitizer, libFuzzer targets (build-asan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKS6_SANITIZE=ON -DKS6_FUZZ=ON -DKS6_TESTS=ON -DKS6_WERROR=ON \
  "${ks6_launcher[@]}" >/dev/null
cmake --build build-asan -j "$jobs"

stage "tests under the sanitizers: unit tests, fuzz replays"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|fuzz'

stage "fuzzing: every parser for $fuzz_seconds s under libFuzzer (build-asan)"
KS6_FUZZ_JOBS=$jobs tests/fuzz/run.sh "$fuzz_seconds" build-asan

if [ "${KS6_WINDOWS:-1}" != 0 ]; then
  stage "Windows: every target for i686, the plug-in DLL's tables, the x86_64 tests under wine64"
  KS6_WIN_JOBS=$jobs KS6_WIN_TIMEOUT=${KS6_WIN_TIMEOUT:-1800} scripts/test-windows.sh
fi

stage_end
echo "== all tests passed in $SECONDS s"
