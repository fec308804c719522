#!/usr/bin/env python3
"""setup and fuzz say plainly when clang cannot be run, and the sanitizer
runtime is named after the compiler that builds.

clang is hidden from the scripts with a PATH of its own: a folder that links
every program of the machine's PATH except clang's.
  clang_missing_test.py SCRIPTS
"""
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPTS = None


def path_without_clang(folder):
    folder.mkdir()
    for directory in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for name in os.listdir(directory):
            program = Path(directory, name)
            link = folder / name
            if not name.startswith("clang") and not link.exists() and os.access(program, os.X_OK):
                link.symlink_to(program)
    return str(folder)


def fake_compiler(folder, name, version):
    program = folder / name
    program.write_text(f'#!/bin/sh\n[ "$1" = -dumpversion ] && echo {version}\n')
    program.chmod(0o755)


class ClangMissing(unittest.TestCase):
    def test_setup_and_fuzz_say_that_clang_is_missing(self):
        with tempfile.TemporaryDirectory() as work:
            environment = dict(os.environ, PATH=path_without_clang(Path(work, "bin")),
                               LS_BUILD_DIR=str(Path(work, "build")))
            for script, status in [("setup", 0), ("fuzz", 1)]:
                with self.subTest(script):
                    run = subprocess.run(["bash", Path(SCRIPTS, script)], capture_output=True, text=True,
                                         env=environment, timeout=600)
                    self.assertEqual(status, run.returncode, run.stderr)
                    self.assertIn("clang is missing", run.stderr)
                    self.assertNotIn("install ,", run.stderr)
            self.assertFalse(Path(work, "build").exists())

    def test_runtime_follows_the_compiler_that_builds(self):
        with tempfile.TemporaryDirectory() as work:
            folder = Path(work)
            fake_compiler(folder, "clang", "14.0.6")
            fake_compiler(folder, "clang++", "17.0.1")
            environment = dict(os.environ, PATH=f"{folder}{os.pathsep}{os.environ['PATH']}")
            run = subprocess.run(["bash", "-c", f'source "{SCRIPTS}/build-env" && ls_clang_runtime clang++'],
                                 capture_output=True, text=True, env=environment)
            self.assertEqual((0, "libclang-rt-17-dev\n"), (run.returncode, run.stdout), run.stderr)


if __name__ == "__main__":
    SCRIPTS = sys.argv.pop(1)
    unittest.main()
