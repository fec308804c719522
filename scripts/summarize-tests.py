#!/usr/bin/env python3
"""Counts test cases over both configurations.

Each ctest entry that wrote a GoogleTest report counts its test cases; any
other entry (a script check) counts as one. A GoogleTest program that died
without a failing case in its report counts one more failure.
"""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def gtest_counts(report):
    root = ET.parse(report).getroot()
    passed = failed = 0
    for case in root.iter("testcase"):
        if case.get("status") == "notrun" or case.get("result") == "skipped":
            continue
        if case.find("failure") is not None:
            failed += 1
        else:
            passed += 1
    return passed, failed


def main(build_dirs):
    passed = failed = 0
    for build in map(Path, build_dirs):
        junit = build / "ctest.xml"
        if not junit.exists():
            failed += 1
            print(f"no test results in {build}")
            continue
        for case in ET.parse(junit).getroot().iter("testcase"):
            name = case.get("name")
            ok = case.get("status") == "run" and case.find("failure") is None
            report = build / "reports" / f"{name}.xml"
            if report.exists():
                p, f = gtest_counts(report)
                if not ok and f == 0:
                    f = 1
                    print(f"{build.name}: {name} ended abnormally")
                passed, failed = passed + p, failed + f
            elif ok:
                passed += 1
            else:
                failed += 1
                print(f"{build.name}: {name} failed")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
