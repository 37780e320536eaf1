#!/usr/bin/env python3
"""The layer check: every #include of the project's own code points down the layer graph, and only
platform/ reaches the operating system.

The graph is the one the build uses: a layer is a ks6_layer(...) call (platform/, xls/<layer>/, estimate/,
composer/, plugin/, host/), and its dependencies are the DEPS of that call plus its target_link_libraries.
A file of a layer may include headers of its own layer and of every layer it reaches through them; a
header of any other layer (one above it, or one beside it that it does not link) is a violation. The
test folder of a layer (tests/xls/model/, ...) is held to the layer it tests. Everything else (tools/,
bench/, tests/interop/, tests/fuzz/, ...) sits on top and may include any layer.

Outside platform/ a file includes only the C++ standard library, the third-party packages the build
finds (GoogleTest, Google Benchmark, nlohmann-json, RapidJSON, CLI11) and the compiler's own headers of
processor instructions (SSE2, the time-stamp counter), and tests no operating-system macro.

    scripts/check-layers.py [ROOT]      exit 0: clean; 1: violations, one line each
"""
import os
import re
import subprocess
import sys

# Third-party headers the build provides; any other angle-bracket include that is not a standard
# header is an operating-system (or unknown) header.
THIRD_PARTY = ("gtest/", "gmock/", "benchmark/", "nlohmann/", "rapidjson/", "CLI/")
# The compiler's headers of processor instructions: they belong to the processor, not to the operating
# system, and code that uses them tests the compiler's own macros (__SSE2__, __x86_64__).
COMPILER_INTRINSICS = {"emmintrin.h", "x86intrin.h"}
STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
climits cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg cstddef
cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected filesystem
format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator
latch limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue random
ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
stop_token streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector version
""".split())
# Standard headers that reach process-wide C state which only platform/ may touch (setlocale & co.).
PLATFORM_ONLY_STANDARD = {"clocale", "csignal"}
OS_MACRO = re.compile(r"^\s*#\s*(?:if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__|__unix__|__APPLE__|"
                      r"_MSC_VER|__MINGW32__|__MINGW64__|_POSIX_VERSION)\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Folders whose files may include operating-system headers outside platform/, each with its reason.
OS_ALLOWED = {
    # The win32 backend tested against Windows' own implementations (ole32's compound documents, GDI).
    "tests/win32/": "tests the win32 backend against Windows itself",
}

# Folders inside a layer that stand alone: they include only themselves and the files listed. The
# compound-document implementation of the posix backend is built beside ole32 in the Windows tests.
ISLANDS = {
    "platform/posix/cfb/": ("platform/posix/cfb/", "platform/byte_order.hpp"),
}

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc", ".c")


def tracked_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                             check=True, capture_output=True, text=True).stdout
        return sorted(set(out.split("\n")) - {""})
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, dirs, names in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            files += [os.path.relpath(os.path.join(folder, n), root) for n in names]
        return sorted(files)


def cmake_calls(text, command):
    """The argument lists of every call of command in a CMake file (comments stripped)."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b" + command + r"\s*\(", text):
        depth, start = 1, match.end()
        i = start
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[start:i - 1].split()


def expand(words, variables, where):
    out = []
    for word in words:
        ref = re.fullmatch(r"\$\{(\w+)\}", word)
        if ref:
            if ref.group(1) not in variables:
                sys.exit(f"check-layers: {where}: cannot resolve ${{{ref.group(1)}}}")
            out += variables[ref.group(1)]
        elif "$" not in word:
            out.append(word)
    return out


def layer_graph(root, files):
    """{layer target: folder}, {target: set of direct dependencies} from the project's CMake files."""
    folders, deps = {}, {}
    for path in files:
        if not path.endswith("CMakeLists.txt") or path.startswith("tests/"):
            continue
        where = os.path.dirname(path)
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        variables = {}
        for args in cmake_calls(text, "set"):
            if args:
                variables[args[0]] = args[1:]
        for args in cmake_calls(text, "list"):
            if len(args) > 2 and args[0] == "APPEND":
                variables.setdefault(args[1], []).extend(args[2:])
        for args in cmake_calls(text, "ks6_layer"):
            target = args[0]
            folders[target] = where
            section, listed = None, []
            for word in args[1:]:
                if word in ("DEPS", "SOURCES"):
                    section = word
                elif section == "DEPS":
                    listed.append(word)
            deps.setdefault(target, set()).update(expand(listed, variables, path))
        for args in cmake_calls(text, "target_link_libraries"):
            if args:
                words = [w for w in args[1:] if w not in ("PUBLIC", "PRIVATE", "INTERFACE")]
                deps.setdefault(args[0], set()).update(expand(words, variables, path))
    return folders, deps


def reach(target, deps):
    seen, todo = {target}, [target]
    while todo:
        for d in deps.get(todo.pop(), ()):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def test_folders(root, folders):
    """tests/<folder>/ -> the layer its test program links (the pairs in tests/CMakeLists.txt)."""
    path = os.path.join(root, "tests", "CMakeLists.txt")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        pairs = re.findall(r'"([\w/]+):(\w+)"', f.read())
    return {"tests/" + folder: layer for folder, layer in pairs if layer in folders}


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files = tracked_files(root)
    folders, deps = layer_graph(root, files)
    if not folders:
        sys.exit("check-layers: no ks6_layer() found in the CMake files")
    owners = {folder: target for target, folder in folders.items()}
    owners.update(test_folders(root, folders))

    def layer_of(path):
        folder = os.path.dirname(path)
        while folder:
            if folder in owners:
                return owners[folder]
            folder = os.path.dirname(folder)
        return None

    reachable = {target: reach(target, deps) for target in folders}
    problems = []
    for path in files:
        if not path.endswith(SOURCE_SUFFIXES) or not os.path.isfile(os.path.join(root, path)):
            continue
        in_platform = path.startswith("platform/")
        os_allowed = in_platform or any(path.startswith(p) for p in OS_ALLOWED)
        own = layer_of(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        for number, line in enumerate(lines, 1):
            where = f"{path}:{number}"
            if not os_allowed and OS_MACRO.match(line):
                problems.append(f"{where}: tests an operating-system macro outside platform/: {line.strip()}")
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, name = match.groups()
            if kind == "<":
                if name.startswith(THIRD_PARTY) or name in COMPILER_INTRINSICS or os_allowed:
                    continue
                if name not in STANDARD or name in PLATFORM_ONLY_STANDARD:
                    problems.append(f"{where}: includes the operating-system header <{name}> outside platform/")
                continue
            # A quoted include: beside the file, from the project root, from tests/, or from include/ (the
            # library's umbrella header "ks6/xls.hpp", which sits on top of the library).
            for base in (os.path.dirname(path), "", "tests", "include"):
                candidate = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(os.path.join(root, candidate)):
                    break
            else:
                problems.append(f"{where}: includes \"{name}\", which is no file of the project")
                continue
            island = next((allowed for folder, allowed in ISLANDS.items() if path.startswith(folder)), None)
            if island is not None and not candidate.startswith(island):
                problems.append(f"{where}: {os.path.dirname(path)}/ stands alone but includes {candidate}")
                continue
            theirs = layer_of(candidate)
            if own is None or theirs is None or theirs in reachable[own]:
                continue
            problems.append(f"{where}: {own} includes {candidate} of {theirs}, which {own} does not build on")
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} include(s) break the layer order")
        return 1
    print(f"check-layers: {len(files)} files, {len(folders)} layers, every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
