#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) and runs the
# reader target for a bounded time on its seed corpus. Usage: tests/fuzz/run.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
build="${2:-$root/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKS6_FUZZ=ON -DKS6_SANITIZE=ON -DKS6_TESTS=OFF >/dev/null
cmake --build "$build" --target reader_fuzz -j2
# The corpus in the tree stays as committed; what the run finds goes to a scratch folder.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bin/reader_fuzz" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$build/" "$work" "$root/tests/fuzz/corpus/reader"
