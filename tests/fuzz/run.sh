#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) and runs
# each for a bounded time on its seed corpus (corpus/<target>/). A build folder configured with KS6_FUZZ
# already (the test command's build-asan) is used as it is; any other is configured here. What a run finds goes to a scratch
# folder, so the committed corpus stays as it is; a crash input is kept in the build folder, and the run
# goes on with the next target and fails at the end. A crash input belongs in crashes/<target>/, where
# CTest replays it on every run.
#   tests/fuzz/run.sh [SECONDS_EACH] [BUILD_DIR] [TARGET...]     (60 s, build-fuzz, every target)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
build="${2:-$root/build-fuzz}"
shift $(($# < 2 ? $# : 2))
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(reader compound_document formula token_decoder display_text workbook_json estimate_json)
fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if ! grep -qx 'KS6_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DKS6_FUZZ=ON -DKS6_SANITIZE=ON -DKS6_TESTS=OFF -DKS6_WERROR=ON \
    "${launcher[@]}" >/dev/null
fi
programs=()
for target in "${targets[@]}"; do programs+=("${target}_fuzz"); done
cmake --build "$build" --target "${programs[@]}" -j "${KS6_FUZZ_JOBS:-2}" >"$build/fuzz-build.log" 2>&1 ||
  { tail -n 60 "$build/fuzz-build.log"; exit 1; }

# The longest input worth trying: whole compound documents need room, texts do not.
max_len() {
  case "$1" in
    compound_document) echo 65536 ;;
    reader | workbook_json | estimate_json) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  work="$(mktemp -d)"
  mkdir -p "$build/crashes/$target"
  start=$SECONDS
  if "$build/bin/${target}_fuzz" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
    -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 -artifact_prefix="$build/crashes/$target/" \
    "$work" "$root/tests/fuzz/corpus/$target" >"$build/crashes/$target.log" 2>&1; then
    echo "$target: $(grep -c . <(ls "$work")) new inputs in $((SECONDS - start)) s, no crash"
  else
    echo "$target: CRASH after $((SECONDS - start)) s; the input is in $build/crashes/$target/:"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$build/crashes/$target.log" | head -n 5
    failed+=("$target")
  fi
  rm -rf "$work"
done
if ((${#failed[@]})); then
  echo "fuzzing found crashes in: ${failed[*]} (logs in $build/crashes/; record each input in" \
    "tests/fuzz/crashes/<target>/ with the fix)"
  exit 1
fi
