#!/usr/bin/python3
"""The Windows package as a user gets it: lists the zip, checks that it holds the DLL, the template, the
readme (Russian first, with the version) and the licences, and reads the DLL's version resource with
binutils' windres (FileVersion, ProductVersion and the fixed version numbers must be the project's; the
description Russian).

    scripts/check-windows-package.py ZIP VERSION       the package
    scripts/check-windows-package.py --dll DLL VERSION  the version resource of a DLL alone
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

WINDRES = "i686-w64-mingw32-windres"
EXPECTED = ["README.txt", "THIRD-PARTY-LICENSES.txt", "Template/Excel/КС6-Простыня.xls", "ks6export.dll"]


def version_resource(dll):
    """{"FILEVERSION": "1, 0, 0, 0", "FileVersion": "1.0.0", ...} from the DLL's VERSIONINFO."""
    rc = subprocess.run([WINDRES, "-i", dll, "-O", "rc"], capture_output=True, text=True, check=True).stdout
    fields = {}
    for key in ("FILEVERSION", "PRODUCTVERSION"):
        match = re.search(r"^\s*" + key + r"\s+([\d, ]+)$", rc, re.M)
        fields[key] = match.group(1).strip() if match else None
    for key, wide, text in re.findall(r'VALUE "(\w+)", (L?)"((?:[^"\\]|\\.)*)"', rc):
        if wide:  # windres writes the characters outside ASCII as \xNNNN
            text = re.sub(r"\\x([0-9a-fA-F]{4})", lambda m: chr(int(m.group(1), 16)), text)
        fields[key] = text
    match = re.search(r'VALUE "Translation", (0x[0-9a-f]+), (\d+)', rc)
    fields["Translation"] = (int(match.group(1), 16), int(match.group(2))) if match else None
    return fields


def check_dll(dll, version):
    fields = version_resource(dll)
    numbers = ", ".join((version.split(".") + ["0"] * 4)[:4])
    problems = []
    for key, want in [("FILEVERSION", numbers), ("PRODUCTVERSION", numbers), ("FileVersion", version),
                      ("ProductVersion", version), ("OriginalFilename", "ks6export.dll"),
                      ("Translation", (0x419, 1200))]:
        if fields.get(key) != want:
            problems.append(f"{key} is {fields.get(key)!r}, not {want!r}")
    description = fields.get("FileDescription") or ""
    if "КС-6" not in description or not re.search("[а-яА-Я]{4}", description):
        problems.append(f"the description is not Russian: {description!r}")
    print(f"{os.path.basename(dll)}: FileVersion {fields.get('FileVersion')}, ProductVersion "
          f"{fields.get('ProductVersion')}, \"{description}\"")
    return problems


def main(argv):
    if len(argv) == 4 and argv[1] == "--dll":
        problems = check_dll(argv[2], argv[3])
    elif len(argv) == 3:
        package, version = argv[1], argv[2]
        problems = []
        if not os.path.basename(package) == f"ks6export-{version}-win32.zip":
            problems.append(f"the package's name does not carry the version {version}: {package}")
        with zipfile.ZipFile(package) as archive:
            for entry in archive.infolist():
                print(f"{entry.file_size:>10}  {entry.filename}")
            names = sorted(archive.namelist())
            if names != sorted(EXPECTED):
                problems.append(f"the package holds {names}, not {sorted(EXPECTED)}")
            readme = archive.read("README.txt").decode("utf-8-sig")
            first = readme.lstrip().split("\n")[0]
            if not re.search("[а-яА-Я]", first):
                problems.append(f"the readme does not start in Russian: {first!r}")
            if f"Версия {version}" not in readme or f"Version {version}" not in readme:
                problems.append("the readme does not name the version in both languages")
            if "GCC Runtime Library Exception" not in archive.read("THIRD-PARTY-LICENSES.txt").decode("utf-8"):
                problems.append("the licences lack the GCC Runtime Library Exception")
            with tempfile.TemporaryDirectory() as tmp:
                problems += check_dll(archive.extract("ks6export.dll", tmp), version)
    else:
        print(__doc__)
        return 2
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
