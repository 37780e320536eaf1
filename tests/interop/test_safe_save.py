#!/usr/bin/python3
"""A failed or interrupted save destroys nothing, and two exports at once each keep their workbook.

xlstool json2xls over an existing workbook fails for each reason a save can fail (a password that is too
long, a workbook without sheets, a formula that cannot be written, a file size limit standing in for a full
disk, a full tmpfs) or is killed with SIGKILL in the middle: the old workbook stays byte for byte, python3-
xlrd still reads it, and nothing is left beside it. Two ks6-export runs on one template at once both
succeed with complete workbooks of their own.

Needs KS6_BIN (xlstool, ks6-export); run with /usr/bin/python3.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import xlrd

BIN = os.environ.get("KS6_BIN", "")
TOOL = os.path.join(BIN, "xlstool")
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples", "estimate.json")


def workbook(cells):
    return {"sheets": [{"name": "S", "cells": cells}]}


def numbers(count):
    return workbook([{"row": i // 200, "col": i % 200, "value": i + 0.5} for i in range(count)])


class SaveFailures(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(TOOL):
            self.skipTest("KS6_BIN does not hold xlstool")
        self.folder = tempfile.mkdtemp(prefix="ks6-safe-save-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.target = self.path("out.xls")
        self.assertEqual(self.json2xls(self.write_json("old.json", workbook([{"ref": "A1", "value": "old"}])),
                                       self.target)[0], 0)
        with open(self.target, "rb") as f:
            self.old = f.read()

    def path(self, name):
        return os.path.join(self.folder, name)

    def write_json(self, name, document):
        with open(self.path(name), "w", encoding="utf-8") as f:
            json.dump(document, f)
        return self.path(name)

    def json2xls(self, source, target, *options, shell_prefix=""):
        command = [TOOL, "json2xls", source, target, *options]
        if shell_prefix:
            command = ["/bin/sh", "-c", shell_prefix + ' exec "$@"', "sh", *command]
        done = subprocess.run(command, capture_output=True, timeout=300)
        return done.returncode, done.stderr.decode("utf-8")

    def assert_untouched(self, folder=None, target=None, old=None):
        target = target or self.target
        with open(target, "rb") as f:
            self.assertEqual(f.read(), old or self.old)
        self.assertEqual(xlrd.open_workbook(target).sheet_by_index(0).cell_value(0, 0), "old")
        names = sorted(os.listdir(folder or self.folder))
        self.assertEqual([n for n in names if not n.endswith(".json")], [os.path.basename(target)])

    def test_refused_before_any_file_is_touched(self):
        long_text = "a" * 300
        for name, document, options, message in [
            ("password", workbook([{"ref": "A1", "value": 1}]), ["--password", "p" * 16],
             "File protection password must have 0-15 characters.\n"),
            ("no sheets", {"sheets": []}, [], "There are no sheets in the workbook.\n"),
            ("formula", workbook([{"ref": "A1", "value": 1, "formula": 'LEN("' + long_text + '")'}]), [],
             'Invalid formula. LEN("' + long_text + '")\n'),
        ]:
            with self.subTest(name):
                self.assertEqual(self.json2xls(self.write_json("new.json", document), self.target, *options),
                                 (1, message))
                self.assert_untouched()

    def test_a_file_size_limit_stands_in_for_a_full_disk(self):
        # SIGXFSZ ignored: the write fails with EFBIG instead of the process being killed.
        code, err = self.json2xls(self.write_json("big.json", numbers(40000)), self.target,
                                  shell_prefix="ulimit -f 128; trap '' XFSZ;")
        self.assertEqual(code, 1, err)
        self.assertRegex(err, r"^Can not write \d+ bytes to the Workbook stream at \d+\n  caused by: "
                              + re.escape('writing "' + self.target + '" (its new content) at offset ')
                              + r"\d+ failed: File too large\n$")
        self.assert_untouched()

    def test_a_full_file_system(self):
        if shutil.which("unshare") is None:
            self.skipTest("no unshare")
        disk = self.path("disk")
        os.mkdir(disk)
        big = self.write_json("big.json", numbers(40000))
        # A tmpfs of 256 KB, mounted in a mount namespace of its own, with the old workbook on it.
        script = ('mount -t tmpfs -o size=256k tmpfs "$1" || exit 99; cp "$2" "$1/out.xls"; '
                  '"$3" json2xls "$4" "$1/out.xls"; echo "status $?"; cmp "$2" "$1/out.xls" && echo same; '
                  'ls -A "$1"')
        done = subprocess.run(["unshare", "-rm", "/bin/sh", "-c", script, "sh", disk, self.target, TOOL, big],
                              capture_output=True, timeout=300)
        if done.returncode == 99:
            self.skipTest("no tmpfs can be mounted here: " + done.stderr.decode())
        self.assertEqual(done.stdout.decode(), "status 1\nsame\nout.xls\n", done.stderr.decode())
        self.assertRegex(done.stderr.decode(), r"^Can not write \d+ bytes to the Workbook stream at \d+\n"
                                               r"  caused by: writing \".*/out\.xls\" \(its new content\) at "
                                               r"offset \d+ failed: No space left on device\n$")

    def test_a_save_killed_midway_leaves_the_old_file(self):
        big = self.write_json("big.json", numbers(400000))
        for _attempt in range(3):
            process = subprocess.Popen([TOOL, "json2xls", big, self.target], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            killed = False
            while process.poll() is None and not killed:
                killed = self.kill_while_writing(process)
            process.wait()
            if killed:
                self.assertEqual(process.returncode, -signal.SIGKILL)
                self.assert_untouched()
                return
            # The save ended first: put the old workbook back and try again.
            self.assertEqual(process.returncode, 0)
            with open(self.target, "wb") as f:
                f.write(self.old)
        self.skipTest("the save always ended before it could be killed")

    def kill_while_writing(self, process):
        """SIGKILL once the process has written part of its new file in the folder."""
        fds = "/proc/%d/fd" % process.pid
        try:
            for fd in os.listdir(fds):
                link = os.readlink(os.path.join(fds, fd))
                if link.startswith(self.folder + "/") and link != self.target and not link.endswith(".json"):
                    if os.stat(os.path.join(fds, fd)).st_size > 65536:
                        process.send_signal(signal.SIGKILL)
                        return True
        except (FileNotFoundError, ProcessLookupError):
            pass
        return False


class TwoExportsAtOnce(unittest.TestCase):
    def test_both_read_the_template_and_keep_their_workbooks(self):
        if not os.path.exists(os.path.join(BIN, "ks6-export")):
            self.skipTest("KS6_BIN does not hold ks6-export")
        folder = tempfile.mkdtemp(prefix="ks6-two-exports-")
        self.addCleanup(shutil.rmtree, folder, True)
        with open(SAMPLE, encoding="utf-8") as f:
            estimate = json.load(f)
        estimate["file_name"] = os.path.join(folder, "Объект.est")
        path = os.path.join(folder, "estimate.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(estimate, f, ensure_ascii=False)
        env = dict(os.environ, HOME=folder)
        runs = [subprocess.Popen([os.path.join(BIN, "ks6-export"), path], cwd=folder, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE) for _ in range(2)]
        outputs = [run.communicate(timeout=300) for run in runs]
        for run, (out, err) in zip(runs, outputs):
            self.assertEqual(run.returncode, 0, out.decode() + err.decode())
        saved = sorted(out.decode().strip().splitlines()[-1] for out, _ in outputs)
        self.assertEqual(saved, [os.path.join(folder, "Объект1.xls"), os.path.join(folder, "Объект2.xls")])
        for name in saved:
            self.assertIn("КС-6", xlrd.open_workbook(name).sheet_names())


if __name__ == "__main__":
    unittest.main()
