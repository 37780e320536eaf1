#!/usr/bin/env bash
# Our workbook writer and reader against their peers, in one run: xlwt and xlrd (python3), Apache POI HSSF
# (Java) and SheetJS (node). Each pair runs in turn, ours then the peer's, and the table gives the medians
# and the ratios ours / peer for wall time, peak memory, CPU time and the work's own in-process time.
# With --wine it also runs our Windows build (mingw-w64, x86_64) under wine64 against our Linux build on the
# same files: the ratio Windows / Linux.
#
#   bench/run-peers.sh [--build-dir DIR] [--work DIR] [-n RUNS] [--only writer|reader|json|wine] [--wine]
#                      [--win-build-dir DIR] [--no-install]
# (--only reader --wine: the reader's rows, the Windows one included; --only json: xlstool's xls2json
# against xlrd and our bare reader, json2xls against xlwt and our bare writer; the default build folder
# is build-bench, RUNS 3 pairs, and the work folder a new one under /tmp.)
#
# What it lacks it installs: Debian's JDK, libapache-poi-java, python3-xlrd/-xlwt and nodejs/npm with
# apt-get, SheetJS with npm (the version pinned in bench/peers/package.json). The benches are on demand and
# not part of CI, so scripts/install-deps.sh does not carry these packages.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
peers=$repo/bench/peers
build_dir=$repo/build-bench
win_build_dir=$repo/build-win64-bench
work=
runs=3
only=
wine=0
install=1

usage() { sed -n '8,12p' "${BASH_SOURCE[0]}" | sed 's/^# *//' >&2; exit 2; }
while (($#)); do
  case $1 in
    --build-dir) build_dir=$2; shift 2 ;;
    --win-build-dir) win_build_dir=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    -n) runs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --wine) wine=1; shift ;;
    --no-install) install=0; shift ;;
    *) usage ;;
  esac
done
case $only in ''|writer|reader|json|wine) ;; *) usage ;; esac
[[ $only == wine ]] && wine=1
[[ $runs =~ ^[1-9][0-9]*$ ]] || usage
[[ -n $work ]] || work=$(mktemp -d /tmp/ks6-peers.XXXXXX)
mkdir -p "$work"
results=$work/results.jsonl
: >"$results"

step() { printf '\n== %s\n' "$*" >&2; }

# --- what the peers need -------------------------------------------------------------------------------
if ((install)); then
  packages=(libapache-poi-java python3-xlrd python3-xlwt)
  # A JDK or a node that is already there, Debian's or not, serves.
  command -v javac >/dev/null || packages+=(default-jdk-headless)
  command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
  ((wine)) && packages+=(g++-mingw-w64-x86-64-posix wine64)
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    step "installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  if [[ ! -d $peers/node_modules/xlsx ]]; then
    step "installing SheetJS"
    (cd "$peers" && npm ci --no-audit --no-fund)
  fi
fi

# --- our benches and the Java peer -----------------------------------------------------------------------
step "building reader_bench, writer_bench and xlstool in $build_dir"
if [[ ! -f $build_dir/build.ninja ]]; then
  cmake -S "$repo" -B "$build_dir" -G Ninja -DKS6_BENCH=ON -DKS6_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build_dir" --target reader_bench writer_bench xlstool -j2 >/dev/null
ours_reader=$(find "$build_dir" -name reader_bench -type f -perm -u+x | head -n1)
ours_xlstool=$(find "$build_dir" -name xlstool -type f -perm -u+x | head -n1)
ours_writer=$(find "$build_dir" -name writer_bench -type f -perm -u+x | head -n1)

classes=$build_dir/peers/classes
poi_path=/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar
poi_path+=:/usr/share/java/commons-codec.jar
if [[ $only != json ]] && [[ ! -f $classes/PoiBench.class || $peers/PoiBench.java -nt $classes/PoiBench.class ]]; then
  javac -d "$classes" -cp "$poi_path" "$peers/PoiBench.java"
fi
java_cmd="java -cp $classes:$poi_path PoiBench"
node_cmd="node $peers/sheetjs_bench.js"
python=/usr/bin/python3
# A pair that fails (a peer refusing a file) is reported at the end and does not stop the others.
failed=()
pair() { "$python" "$peers/pair_bench.py" -n "$runs" --json "$results" "$@" || failed+=("$1"); }

# --- the workbooks ---------------------------------------------------------------------------------------
# The reader runs on two files made once: reader_bench's own workbook (made without our writer; POI
# refuses it, as its sheets have no WINDOW2 record) and writer_bench's workbook as xlwt writes it, which
# every peer reads.
reader_file=$work/reader.xls
peer_file=$work/reader-xlwt.xls
step "making the reader's workbooks once: $reader_file, $peer_file"
"$ours_reader" make "$reader_file"
[[ -n $only && $only != reader ]] || "$python" "$repo/bench/writer_bench_xlwt.py" "$peer_file"

if [[ -z $only || $only == writer ]]; then
  # Every writer's workbook is checked against ours once, before any is timed.
  step "checking that the peers write the same workbook as ours"
  "$ours_writer" "$work/ours.xls" >/dev/null
  "$python" "$repo/bench/writer_bench_xlwt.py" "$work/xlwt.xls"
  $java_cmd write "$work/poi.xls" >/dev/null
  $node_cmd write "$work/sheetjs.xls" >/dev/null
  "$python" "$peers/check_same.py" "$work/ours.xls" "$work/xlwt.xls" "$work/poi.xls" "$work/sheetjs.xls"

  step "writer"
  pair "writer vs xlwt" "$ours_writer $work/ours.xls" "$python $repo/bench/writer_bench_xlwt.py $work/xlwt.xls"
  pair "writer vs POI" "$ours_writer $work/ours.xls" "$java_cmd write $work/poi.xls"
  pair "writer vs SheetJS" "$ours_writer $work/ours.xls" "$node_cmd write $work/sheetjs.xls"
fi

if [[ -z $only || $only == reader ]]; then
  step "reader"
  pair "reader vs xlrd" "$ours_reader read $reader_file" "$python $peers/xlrd_read.py $reader_file"
  pair "reader vs SheetJS" "$ours_reader read $reader_file" "$node_cmd read $reader_file"
  pair "reader vs xlrd, xlwt file" "$ours_reader read $peer_file" "$python $peers/xlrd_read.py $peer_file"
  pair "reader vs POI, xlwt file" "$ours_reader read $peer_file" "$java_cmd read $peer_file"
  pair "reader vs SheetJS, xlwt file" "$ours_reader read $peer_file" "$node_cmd read $peer_file"
fi

if [[ -z $only || $only == json ]]; then
  # xls2json's document goes to a file (the shell execs xlstool, so the figures are xlstool's own); the
  # document of the reader's workbook is json2xls's input.
  step "xlstool xls2json and json2xls"
  json_file=$work/reader.json
  xls2json="sh -c 'exec $ours_xlstool xls2json $reader_file >$json_file'"
  "$ours_xlstool" xls2json "$reader_file" >"$json_file"
  pair "xls2json vs xlrd" "$xls2json" "$python $peers/xlrd_read.py $reader_file"
  pair "xls2json vs reader" "$xls2json" "$ours_reader read $reader_file"
  pair "json2xls vs xlwt" "$ours_xlstool json2xls $json_file $work/json.xls" \
    "$python $repo/bench/writer_bench_xlwt.py $work/xlwt.xls"
  pair "json2xls vs writer" "$ours_xlstool json2xls $json_file $work/json.xls" "$ours_writer $work/ours.xls"
fi

# --- Windows / Linux under wine64 ------------------------------------------------------------------------
if ((wine)); then
  step "building the Windows benches in $win_build_dir"
  if [[ ! -f $win_build_dir/build.ninja ]]; then
    cmake -S "$repo" -B "$win_build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw-x86_64.cmake" \
      -DKS6_BENCH=ON -DKS6_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$win_build_dir" --target reader_bench writer_bench -j2 >/dev/null
  win_reader=$(find "$win_build_dir" -name reader_bench.exe -type f | head -n1)
  win_writer=$(find "$win_build_dir" -name writer_bench.exe -type f | head -n1)

  # A fresh prefix, started in this order: the prefix settles before the persistent server starts, and
  # wine's services get their own output before the first timed run, so none of them holds its pipe.
  WINEPREFIX=$(mktemp -d /tmp/ks6-wine.XXXXXX)
  export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset DISPLAY WAYLAND_DISPLAY
  stop_wine() {
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    timeout 60 /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  }
  trap stop_wine EXIT
  step "starting wine64 in $WINEPREFIX"
  timeout 300 /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  timeout 120 /usr/lib/wine/wineserver -w
  /usr/lib/wine/wineserver -p
  timeout 120 /usr/lib/wine/wine64 wineboot >/dev/null 2>&1

  step "Windows (wine64) / Linux"
  if [[ $only != writer ]]; then
    pair "wine64 reader vs Linux" "/usr/lib/wine/wine64 $win_reader read Z:$reader_file" "$ours_reader read $reader_file"
  fi
  if [[ $only != reader ]]; then
    pair "wine64 writer vs Linux" "/usr/lib/wine/wine64 $win_writer Z:$work/wine.xls" "$ours_writer $work/ours.xls"
    "$python" "$peers/check_same.py" "$work/ours.xls" "$work/wine.xls"
  fi
fi

step "ratios A / B, medians of $runs pairs: CPU seconds (user + system, all threads), the work's own CPU
seconds (without the JVM's, node's or python's start), wall seconds, peak memory (MiB)"
"$python" "$peers/pair_bench.py" --table "$results"
echo "results: $results" >&2
if ((${#failed[@]})); then
  printf 'failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
