#!/usr/bin/env bash
# The library as a package, as another project uses it: installs a configured build into a scratch
# prefix, builds this folder's consumer there (a copy outside the source tree, so that it sees nothing
# but the installed package) from the worked example of docs/library.md, runs it on the bundled template
# and checks what it prints (UTF-8) and what it saved (with xlrd). It also checks that the package's
# version file turns away a version it is not, and that xlstool was installed with it.
# Usage: tests/package_consumer/run.sh [BUILD_DIR]   (default build; it must be built already)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d "${TMPDIR:-/tmp}/ks6-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
cp "$root/tests/package_consumer/CMakeLists.txt" "$work/"
# The first C++ block after the marker line of the guide is the consumer's source.
/usr/bin/python3 - "$root/docs/library.md" "$work/main.cpp" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
start = lines.index("<!-- package consumer: main.cpp -->")
begin = lines.index("```cpp", start) + 1
end = lines.index("```", begin)
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(lines[begin:end]) + "\n")
PY
if grep -q register_xls_workbook_io "$work/main.cpp"; then
  echo "the guide's example calls register_xls_workbook_io; the umbrella header is meant to do without"
  exit 1
fi
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

template="$root/Template/Excel/КС6-Простыня.xls"
LANG=C.UTF-8 LC_ALL=C.UTF-8 "$work/build/example" "$template" "$work/changed.xls" >"$work/printed.txt"
/usr/bin/python3 - "$root/docs/library.md" "$work/printed.txt" "$template" "$work/changed.xls" <<'PY'
import sys, xlrd
guide, printed, before, after = sys.argv[1:5]
# What the guide says the example prints, as an indented block after "it prints".
text = open(guide, encoding="utf-8").read()
block = text[text.index("it prints\n\n") + len("it prints\n\n"):].split("\n\n")[0]
expected = [line[4:] for line in block.split("\n")]
got = open(printed, encoding="utf-8").read().rstrip("\n").split("\n")
assert got == expected, f"the example printed\n{got}\nthe guide says\n{expected}"
source, result = xlrd.open_workbook(before), xlrd.open_workbook(after, formatting_info=True)
assert result.sheet_names() == source.sheet_names() + ["Отчёт"], result.sheet_names()
report = result.sheet_by_name("Отчёт")
assert report.cell_value(0, 0) == "Объём работ", repr(report.cell_value(0, 0))
assert report.cell_value(0, 1) == 1234.5 and report.cell_value(1, 1) == 100
xf = result.xf_list[report.cell_xf_index(0, 1)]
assert result.format_map[xf.format_key].format_str == '#,##0.00\\ "₽"', result.format_map[xf.format_key].format_str
assert result.font_list[result.xf_list[report.cell_xf_index(0, 0)].font_index].weight == 700  # bold
print(f"the guide's example ran on the installed package: {got[-3]}")
PY

# The version file: 1.0 and 1 are found, 2.0 is not.
for wanted in "1.0:found" "1:found" "2.0:refused"; do
  mkdir -p "$work/version-${wanted%%:*}"
  cat >"$work/version-${wanted%%:*}/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(version_probe LANGUAGES NONE)
find_package(KS6 ${wanted%%:*} QUIET CONFIG NO_DEFAULT_PATH PATHS "$work/prefix")
message(STATUS "KS6_FOUND=\${KS6_FOUND} KS6_VERSION=\${KS6_VERSION}")
CMAKE
  found=$(cmake -S "$work/version-${wanted%%:*}" -B "$work/version-${wanted%%:*}/build" 2>&1 | grep -o 'KS6_FOUND=[^ ]*')
  case "${wanted##*:}:$found" in
    found:KS6_FOUND=1 | refused:KS6_FOUND=0) ;;
    *) echo "find_package(KS6 ${wanted%%:*}): $found"; exit 1 ;;
  esac
done
"$work/prefix/bin/xlstool" --version
