#!/usr/bin/env python3
"""Checks one built Windows binary: a 32-bit PE that needs no mingw runtime
DLL and whose export table is exactly what its .def file promises (names,
and ordinals where the .def fixes them; NONAME entries by ordinal alone)."""
import argparse
import re
import subprocess
import sys

FORBIDDEN_IMPORTS = re.compile(r"libgcc|libstdc\+\+|libwinpthread|mingw", re.I)


def parse_def(path):
    """-> list of (name, ordinal or None, noname)."""
    exports, in_exports = [], False
    for raw in open(path, encoding="ascii"):
        line = raw.split(";", 1)[0].strip()
        if not line:
            continue
        word = line.split()[0].upper()
        if word in ("LIBRARY", "NAME", "DESCRIPTION", "HEAPSIZE", "STACKSIZE", "SECTIONS", "VERSION"):
            in_exports = False
            continue
        if word == "EXPORTS":
            in_exports = True
            continue
        if not in_exports:
            continue
        # "Name@24" is a decorated name the table holds as written; an
        # ordinal stands apart: "Name @3".
        m = re.match(r"([^\s=]+?)(?:\s*=\s*\S+)?(?:\s+@\s*(\d+))?\s*((?:NONAME|PRIVATE|DATA|CONSTANT|\s)*)$", line)
        if not m:
            raise SystemExit(f"{path}: cannot read export line: {raw.rstrip()}")
        flags = m.group(3).upper().split()
        exports.append((m.group(1), int(m.group(2)) if m.group(2) else None, "NONAME" in flags))
    return exports


def parse_objdump(text):
    fmt = re.search(r"file format (\S+)", text)
    imports = re.findall(r"DLL Name: (\S+)", text)
    base_m = re.search(r"Ordinal Base\s+(\d+)", text)
    base = int(base_m.group(1)) if base_m else 1
    ordinals, names = set(), {}
    section = None
    # binutils prints "[index] +base[ordinal] rva Export RVA" for the address
    # table and "[ordinal - base] name" for the name table.
    for line in text.splitlines():
        if line.startswith("Export Address Table --"):
            section = "eat"
            continue
        if line.startswith("[Ordinal/Name Pointer] Table"):
            section = "names"
            continue
        if section == "eat":
            m = re.match(r"\s*\[\s*\d+\]\s+\+base\[\s*(\d+)\]\s+([0-9a-fA-F]+)", line)
            if m:
                if int(m.group(2), 16) != 0:
                    ordinals.add(int(m.group(1)))
            else:
                section = None
        elif section == "names":
            m = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)\s*$", line)
            if m:
                names[m.group(2)] = int(m.group(1)) + base
            else:
                section = None
    return fmt.group(1) if fmt else None, imports, ordinals, names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--def", dest="deffile", required=True)
    ap.add_argument("binary")
    args = ap.parse_args()

    text = subprocess.run([args.objdump, "-p", args.binary], check=True,
                          capture_output=True, text=True).stdout
    fmt, imports, ordinals, names = parse_objdump(text)
    problems = []
    if fmt != "pei-i386":
        problems.append(f"not a 32-bit PE: {fmt}")
    problems += [f"imports mingw runtime {dll}" for dll in imports if FORBIDDEN_IMPORTS.search(dll)]

    expected = parse_def(args.deffile) if args.deffile != "none" else []
    want_names = {n for n, _, noname in expected if not noname}
    want_ordinals = {o for _, o, _ in expected if o is not None}
    if set(names) != want_names:
        problems.append(f"exported names {sorted(names)} differ from {sorted(want_names)}")
    for name, ordinal, noname in expected:
        if ordinal is not None and not noname and names.get(name) != ordinal:
            problems.append(f"{name} has ordinal {names.get(name)}, expected {ordinal}")
        if ordinal is not None and ordinal not in ordinals:
            problems.append(f"ordinal {ordinal} ({name}) not exported")
    unnamed_allowed = want_ordinals | set(names.values())
    if expected and any(o not in unnamed_allowed for o in ordinals):
        problems.append(f"unexpected ordinals {sorted(ordinals - unnamed_allowed)}")
    if not expected and ordinals:
        problems.append(f"exports {sorted(names)} but none are expected")

    for p in problems:
        print(f"{args.binary}: {p}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
