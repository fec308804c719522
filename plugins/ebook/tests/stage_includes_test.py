#!/usr/bin/env python3
"""The build's stage check refuses every way of reaching up a stage.

Runs the checker as the build does, on a small engine tree of its own:
text/ at the bottom, links/ above it, the seam and the entry at the top.
  stage_includes_test.py CHECKER
"""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = None

TREE = {
    "palmdb/ByteOrder.h": "",
    "plugins/ebook/engine/HostIo.h": "",
    "plugins/ebook/engine/ConvertDocument.h": "",
    "plugins/ebook/engine/text/Text.h": "",
    "plugins/ebook/engine/links/DirtyRange.h": "",
}

# (stage, include as spelled, refused)
CASES = [
    ("text", '"Text.h"', False),
    ("text", '"HostIo.h"', False),
    ("text", '"palmdb/ByteOrder.h"', False),
    ("text", '"DirtyRange.h"', False),  # not on text's path: the compiler refuses it
    ("text", '"links/DirtyRange.h"', True),
    ("text", '"plugins/ebook/engine/links/DirtyRange.h"', True),
    ("text", '"../links/DirtyRange.h"', True),
    ("text", '"ConvertDocument.h"', True),
    ("text", "<Text.h>", False),
    ("text", "<palmdb/ByteOrder.h>", False),
    ("text", "<cstdint>", False),  # a system header: no file of the repository
    ("text", "<DirtyRange.h>", False),
    ("text", "<links/DirtyRange.h>", True),
    ("text", "<plugins/ebook/engine/links/DirtyRange.h>", True),
    ("text", "<../links/DirtyRange.h>", True),
    ("text", "<ConvertDocument.h>", True),
    ("links", '"text/Text.h"', False),
    ("links", '"../text/Text.h"', False),
    ("links", "<text/Text.h>", False),
]


class StageIncludes(unittest.TestCase):
    def test_each_include_is_taken_or_refused_by_its_stage(self):
        reach = {"text": ["text"], "links": ["links", "text"]}
        for stage, include, refused in CASES:
            with self.subTest(stage=stage, include=include), tempfile.TemporaryDirectory() as work:
                root = Path(work)
                for name, text in TREE.items():
                    (root / name).parent.mkdir(parents=True, exist_ok=True)
                    (root / name).write_text(text)
                engine = root / "plugins/ebook/engine"
                source = engine / stage / "Source.cpp"
                source.write_text(f'#include <vector>\n  #  include {include}\n')
                stamp = root / "stamp"
                run = subprocess.run(
                    [sys.executable, CHECKER, "--root", root, "--engine", engine, "--stage", stage,
                     "--reach", *reach[stage], "--seam", "HostIo.h", "--stamp", stamp, "--", source],
                    capture_output=True, text=True)
                self.assertEqual(run.returncode, 1 if refused else 0, run.stderr)
                self.assertEqual(stamp.exists(), not refused)
                if refused:
                    self.assertIn(f"Source.cpp:2: {include} ", run.stderr)


if __name__ == "__main__":
    CHECKER = sys.argv.pop(1)
    unittest.main()
