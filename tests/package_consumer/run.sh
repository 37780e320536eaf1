#!/usr/bin/env bash
# The library as a package, as another project uses it: installs the .xls library of a configured build
# into a scratch prefix, builds this folder's consumer there (a copy outside the source tree, so that it
# sees nothing but the installed package), runs it on the bundled template and checks the result with
# xlrd. Usage: tests/package_consumer/run.sh [BUILD_DIR]   (default build; it must be built already)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d "${TMPDIR:-/tmp}/ks6-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
cp "$root/tests/package_consumer/CMakeLists.txt" "$root/tests/package_consumer/main.cpp" "$work/"
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

"$work/build/change_cell" "$root/Template/Excel/КС6-Простыня.xls" "$work/changed.xls" "Изменено"
/usr/bin/python3 - "$root/Template/Excel/КС6-Простыня.xls" "$work/changed.xls" <<'PY'
import sys, xlrd
before, after = (xlrd.open_workbook(path) for path in sys.argv[1:3])
assert after.sheet_names() == before.sheet_names(), (after.sheet_names(), before.sheet_names())
value = after.sheet_by_index(0).cell_value(0, 0)
assert value == "Изменено", repr(value)
print(f"the consumer changed A1 of '{after.sheet_names()[0]}' on the installed package")
PY
