#!/usr/bin/python3
"""Hostile input against xlstool: JSON documents for json2xls that once crashed, hung or blew up
(nesting 200,000 deep, a picture "file" that is a FIFO or a device, duplicate keys, lone surrogates,
a whole-sheet merge, 70,000 sheets, a formula of nested ABS(, a key of megabytes), each refused with
its exact message or written small, under a memory and time limit; and workbooks whose Workbook
stream was emptied or whose LABELSST index was pushed past its table, refused by xls2json.

Needs KS6_BIN (the folder with xlstool) and KS6_TEST_DATA; run with /usr/bin/python3.
"""
import json
import os
import resource
import subprocess
import tempfile
import unittest

import olefile

TOOL = os.path.join(os.environ.get("KS6_BIN", ""), "xlstool")
DATA = os.environ.get("KS6_TEST_DATA", "")
# Each run gets 1 GiB of address space and 60 s: the blow-ups this guards against took more of both.
MEMORY = 1 << 30
SECONDS = 60


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))


def run(*args):
    result = subprocess.run([TOOL, *args], capture_output=True, timeout=SECONDS, preexec_fn=limit_memory)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


def one_cell(cell):
    return '{"sheets": [{"name": "S", "cells": [%s]}]}' % cell


class HostileJson(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def path(self, name):
        return os.path.join(self.folder, name)

    def json2xls(self, text):
        source = self.path("in.json")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        code, out, err = run("json2xls", source, self.path("out.xls"))
        return code, out, err.replace(source, "IN")

    def test_documents_refused_with_their_place(self):
        deep = 200000
        fifo = self.path("fifo.png")
        os.mkfifo(fifo)
        cases = [
            (one_cell('{"ref": "A1", "value": 1, "format": %s1%s}' % ('{"a": ' * deep, "}" * deep)),
             "IN: not a JSON document: containers nested deeper than 64 levels at line 1, column 427 (byte 426)"),
            ('{"sheets": [], "names": %s%s}' % ("[" * deep, "]" * deep),
             "IN: not a JSON document: containers nested deeper than 64 levels at line 1, column 88 (byte 87)"),
            ('{"sheets": [{"name": "A"}], "sheets": [{"name": "B"}]}', 'IN: the property "sheets" is given twice'),
            (one_cell('{"ref": "A1", "value": 1, "value": 2}'),
             'IN: sheets[0].cells[0]: the property "value" is given twice'),
            (one_cell('{"ref": "A1", "value": 1, "format": {"bold": true, "bold": false}}'),
             'IN: sheets[0].cells[0].format: the property "bold" is given twice'),
            ('{"sheets": [{"name": "\\udc00"}]}',
             "IN: not a JSON document: syntax error at line 1, column 30 (byte 29): The surrogate pair in string is invalid."),
            (one_cell('{"ref": "A1", "type": "olestr", "value": "\\udc00"}'),
             "IN: not a JSON document: syntax error at line 1, column 86 (byte 85): The surrogate pair in string is invalid."),
            ('{"sheets": [\n  {"name": "A",, }\n]}',
             "IN: not a JSON document: syntax error at line 2, column 16 (byte 28): Missing a name for object member."),
            ('{"sheets": [{"name": "\\ud800"}]}',
             "IN: not a JSON document: syntax error at line 1, column 23 (byte 22): The surrogate pair in string is invalid."),
            ('{"sheets": [], "%s": 1}' % ("k" * 10000000),
             'IN: unknown property "' + "k" * 64 + '..." (10000000 bytes)'),
            (json.dumps({"sheets": [{"name": "S%d" % i} for i in range(70000)]}),
             "IN: sheets: 70000 sheets; a workbook holds at most 1370, as many as its EXTERNSHEET record can name"),
            ('{"sheets": [{"name": "S", "images": [{"row": 0, "col": 0, "file": "%s"}]}]}' % fifo,
             'Cannot open file "%s": cannot read "%s": it is not a regular file' % (fifo, fifo)),
            ('{"sheets": [{"name": "S", "images": [{"row": 0, "col": 0, "file": "/dev/zero"}]}]}',
             'Cannot open file "/dev/zero": cannot read "/dev/zero": it is not a regular file'),
        ]
        for text, message in cases:
            with self.subTest(message=message[:100]):
                self.assertEqual(self.json2xls(text), (1, "", message + "\n"))
                self.assertFalse(os.path.exists(self.path("out.xls")))

    def test_formula_of_nested_functions_is_refused_by_its_length(self):
        formula = "ABS(" * 1500000 + "1" + ")" * 1500000
        code, out, err = self.json2xls(one_cell('{"ref": "A1", "formula": "%s"}' % formula))
        self.assertEqual((code, out), (1, ""))
        self.assertTrue(err.startswith("Invalid formula. ABS(ABS("), err[:100])

    def test_whole_sheet_merge_is_written_as_its_area_alone(self):
        text = '{"sheets": [{"name": "S", "cells": [{"ref": "C3", "value": 1}], ' \
               '"ranges": [{"rects": ["A1:IV65536"], "merged": true}]}]}'
        self.assertEqual(self.json2xls(text), (0, "", ""))
        self.assertLess(os.path.getsize(self.path("out.xls")), 16384)
        code, out, err = run("xls2json", self.path("out.xls"))
        self.assertEqual((code, err), (0, ""))
        sheet = json.loads(out)["sheets"][0]
        self.assertEqual(sheet["ranges"], [{"merged": True, "rects": ["A1:IV65536"]}])
        self.assertEqual([(cell["row"], cell["col"]) for cell in sheet["cells"]], [(2, 2)])


class CorruptWorkbooks(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def mutated(self, change):
        """A copy of xlwt_small.xls whose Workbook stream change() rewrote in place (same size)."""
        target = os.path.join(self.folder, "book.xls")
        with open(os.path.join(DATA, "tools", "xlwt_small.xls"), "rb") as f:
            original = f.read()
        with open(target, "wb") as f:
            f.write(original)
        with olefile.OleFileIO(target, write_mode=True) as ole:
            stream = bytearray(ole.openstream("Workbook").read())
            change(stream)
            ole.write_stream("Workbook", bytes(stream))
        return target

    @staticmethod
    def records(stream):
        at = 0
        while at + 4 <= len(stream):
            kind, length = int.from_bytes(stream[at:at + 2], "little"), int.from_bytes(stream[at + 2:at + 4], "little")
            if kind == 0:
                return
            yield kind, at, length
            at += 4 + length

    def test_refused_by_xls2json_while_their_records_are_whole(self):
        def zeros(stream):
            stream[:] = bytes(len(stream))

        def sst_index_past_table(stream):
            for kind, at, _ in self.records(stream):
                if kind == 0x00FD:  # the first LABELSST
                    stream[at + 10:at + 14] = (1000).to_bytes(4, "little")
                    self.offset = at
                    return

        self.offset = None
        cases = [
            (zeros, lambda: "Error: the Workbook stream of 4096 bytes holds no BOF record"),
            (sst_index_past_table,
             lambda: 'Error: the LABELSST record at offset %08X in sheet "Данные" names shared string 1000; '
                     "the table has 3" % self.offset),
        ]
        for change, message in cases:
            with self.subTest(change=change.__name__):
                book = self.mutated(change)
                self.assertEqual(run("xls2json", book), (1, "", message() + "\n"))
                # The records themselves are whole: the listing has them all.
                self.assertEqual(run("records", book)[0], 0)


class ConcurrentSaves(unittest.TestCase):
    def test_saves_to_one_target_all_succeed(self):
        # Each save waits out the moment another one holds the target while putting its file in place.
        with tempfile.TemporaryDirectory() as folder:
            target = os.path.join(folder, "same.xls")
            source = os.path.join(DATA, "tools", "rich_workbook.json")
            runs = [subprocess.Popen([TOOL, "json2xls", source, target], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE) for _ in range(32)]
            results = [(run.wait(timeout=SECONDS), run.stdout.read(), run.stderr.read()) for run in runs]
            for run in runs:
                run.stdout.close()
                run.stderr.close()
            self.assertEqual(results, [(0, b"", b"")] * 32)
            self.assertEqual(os.listdir(folder), ["same.xls"])


if __name__ == "__main__":
    unittest.main()
