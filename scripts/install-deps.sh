#!/usr/bin/env bash
# The one list of the Debian packages the project needs, in groups; installs those of the named groups
# that are missing, quietly (apt's output goes to a log that is shown only when it fails).
#   scripts/install-deps.sh build      the compiler, CMake, Ninja and the libraries the build links:
#                                      what the main job (scripts/run-export.sh) needs
#   scripts/install-deps.sh test       everything the test command needs: the build group, the Windows
#                                      group, GoogleTest, clang and its fuzzer runtime, clang-format,
#                                      the peers of the interoperability tests (LibreOffice, Python's
#                                      xlrd/xlwt/olefile/msoffcrypto-tool, Gnumeric, Apache POI with a
#                                      JDK for its small Java programs), ImageMagick, poppler
#   scripts/install-deps.sh windows    the mingw-w64 cross compilers, wine64 and the Russian locale
#   scripts/install-deps.sh win32      only what the 32-bit plug-in package needs
#   scripts/install-deps.sh --list G   prints the packages of group G, one a line
set -euo pipefail

group_build=(build-essential cmake ninja-build pkg-config nlohmann-json3-dev libcli11-dev rapidjson-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-liberation2)
group_win32=(g++-mingw-w64-i686 cmake ninja-build python3 nlohmann-json3-dev libcli11-dev rapidjson-dev)
group_windows=("${group_win32[@]}" g++-mingw-w64-x86-64 wine64 fonts-liberation2 locales googletest)
group_test=("${group_build[@]}" "${group_windows[@]}"
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  python3 python3-olefile python3-xlrd python3-xlwt python3-msoffcrypto-tool python3-cryptography
  libreoffice-calc-nogui gnumeric imagemagick poppler-utils libapache-poi-java openjdk-17-jdk-headless)

packages_of() {
  case "$1" in
    build) printf '%s\n' "${group_build[@]}" ;;
    test) printf '%s\n' "${group_test[@]}" ;;
    windows) printf '%s\n' "${group_windows[@]}" ;;
    win32) printf '%s\n' "${group_win32[@]}" ;;
    *) echo "install-deps.sh: unknown group '$1' (build, test, windows, win32)" >&2; return 2 ;;
  esac
}

if [ "${1:-}" = --list ]; then
  packages_of "${2:-}" >/dev/null || exit 2
  packages_of "${2:-}" | sort -u
  exit
fi
(($#)) || set -- build

wanted=()
russian_locale=0
for group in "$@"; do
  packages_of "$group" >/dev/null || exit 2
  mapfile -t listed < <(packages_of "$group")
  wanted+=("${listed[@]}")
  [ "$group" = build ] || [ "$group" = win32 ] || russian_locale=1
done
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | sort -u)

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if ((${#missing[@]})); then
  echo "== packages ($*): installing ${#missing[@]} missing: ${missing[*]}"
  log=$(mktemp "${TMPDIR:-/tmp}/ks6-apt.XXXXXX")
  start=$SECONDS
  if ! { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "install-deps.sh: apt-get failed (the whole log is $log)" >&2
    exit 1
  fi
  rm -f "$log"
  echo "   installed in $((SECONDS - start)) s"
else
  echo "== packages ($*): all ${#wanted[@]} installed"
fi

# Wine and the interoperability tests take the code page and the separators from the Russian locale.
if ((russian_locale)) && ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
