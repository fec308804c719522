#!/usr/bin/env python3
"""wine-exec hands on every byte of a program's error output, once.

Runs a stand-in program under wine-exec in a UTF-8 locale, where a
code-page letter or a NUL is not text, and compares the bytes that come out.
  wine_exec_test.py WINE-EXEC OUTPUTCOPIER
"""
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

WINE_EXEC = OUTPUT_COPIER = None

CODE_PAGE = b"caf\xe9 au lait\n"
NUL = b"before\0after\n"
# As Wine's loader writes it when a DLL is missing.
WINE = b"0024:err:module:import_dll Library missing.dll not found\n"
NOTE = b"wine-exec: outputcopier.exe ended with status 3 without writing to its output; Wine said:\n"

# (name, error output, output, status, what wine-exec's error output must be)
CASES = [
    ("code-page letter and NUL", CODE_PAGE + NUL, b"done\n", 0, CODE_PAGE + NUL),
    ("last line without its end", CODE_PAGE + b"no end", b"done\n", 0, CODE_PAGE + b"no end"),
    ("Wine's line kept out", CODE_PAGE + WINE + NUL, b"done\n", 0, CODE_PAGE + NUL),
    ("failure after output", CODE_PAGE + WINE, b"done\n", 3, CODE_PAGE),
    ("failure without output", CODE_PAGE + WINE + NUL, b"", 3, CODE_PAGE + NUL + NOTE + b"    " + WINE),
    ("failure without a word", b"", b"", 3, NOTE + b"    nothing\n"),
]


def windows_path(path):
    """The path through Wine's drive for the Unix root."""
    return "Z:" + str(path).replace("/", "\\")


class WineExec(unittest.TestCase):
    def test_error_output_passes_whole_and_once(self):
        environment = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
        for name, error, output, status, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as work:
                error_file, output_file = Path(work, "error"), Path(work, "output")
                error_file.write_bytes(error)
                output_file.write_bytes(output)
                run = subprocess.run([WINE_EXEC, OUTPUT_COPIER, str(status), windows_path(error_file),
                                      windows_path(output_file)],
                                     capture_output=True, env=environment, timeout=120)
                self.assertEqual(status, run.returncode)
                self.assertEqual(output, run.stdout)
                self.assertEqual(expected, run.stderr)


if __name__ == "__main__":
    WINE_EXEC, OUTPUT_COPIER = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
