#!/usr/bin/env bash
# The main job: installs what the build needs when it is missing, builds the plug-in library, the
# simulated host and the template, and exports the KS-6 form of the bundled sample estimate
# (samples/estimate.json) with the bundled template. Extra arguments go to ks6-export (for example
# --totals ИПЗ, or another estimate file). One line per stage; the build's output goes to
# <build>/run-export.log and is shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/install-deps.sh build  # prints its own line

build=${KS6_BUILD_DIR:-build}
stage "build: the plug-in library, the simulated host and the template (in $build)"
# A fresh build folder leaves the tests out (GoogleTest belongs to the test command); a folder that
# exists keeps its own settings.
tests_option=()
[ -f "$build/CMakeCache.txt" ] || tests_option=(-DKS6_TESTS=OFF)
mkdir -p "$build"
quietly "$build/run-export.log" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${ks6_launcher[@]}" "${tests_option[@]}"
quietly "$build/run-export.log" cmake --build "$build" -j "$(nproc)" --target ks6export ks6-export ks6_template

# The estimate is copied to a folder of its own, so that the workbook is written beside the copy.
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/ks6-export.XXXXXX")
cp samples/estimate.json "$run_dir/"
cp -r samples/books "$run_dir/"
args=("$@")
if ((${#args[@]} == 0)) || [[ "${args[0]}" == --* ]]; then
  args=("$run_dir/estimate.json" "${args[@]}")
fi

stage_end
echo "== export: ks6-export ${args[*]}"
set +e
output=$("$build/bin/ks6-export" "${args[@]}")
status=$?
set -e
printf '%s\n' "$output"
if ((status != 0)); then
  echo "The export did not produce a workbook (exit status $status)." >&2
  exit "$status"
fi
workbook=$(printf '%s\n' "$output" | tail -n 1)
echo
echo "The KS-6 workbook was written to: $(realpath "$workbook")"
