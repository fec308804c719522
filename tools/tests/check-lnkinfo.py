#!/usr/bin/env python3
"""Reads the shortcut that outfitter_tests kept with lnkinfo, a reader of
shortcut files written apart from the shell's, and checks that it names the
expected program and working folder and carries no arguments or description.

    check-lnkinfo.py FOLDER   (holding Lodestow.lnk and expected.txt)
"""
import subprocess
import sys
from pathlib import Path


def main():
    folder = Path(sys.argv[1])
    target, working = (folder / "expected.txt").read_text().splitlines()[:2]
    result = subprocess.run(["lnkinfo", str(folder / "Lodestow.lnk")], capture_output=True, text=True)
    print(result.stdout)
    if result.returncode != 0:
        print(result.stderr, file=sys.stderr)
        return 1
    fields = {}
    for line in result.stdout.splitlines():
        name, colon, value = line.partition(":")
        if colon:
            fields.setdefault(name.strip(), value.strip())
    failures = []

    def expect(name, wanted):
        if fields.get(name) != wanted:
            failures.append(f"{name}: {fields.get(name)!r}, expected {wanted!r}")

    expect("Local path", target)
    expect("Working directory", working)
    for absent in ("Command line arguments", "Description"):
        if absent in fields:
            failures.append(f"{absent}: {fields[absent]!r}, expected none")
    for failure in failures:
        print("lnkinfo:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
