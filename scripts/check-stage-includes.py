#!/usr/bin/env python3
"""Refuses an include that reaches up a stage of the e-book engine.

A stage may include its own headers, those of the stages it links and the
host seam's headers at the engine folder's top. A bare upward name already
fails to compile, since a stage's include path holds only the stages below
it; but the engine folder and the repository root are on every stage's path
too, so "links/X.h" or <plugins/ebook/engine/links/X.h> would build. This
resolves every include, quoted or in angle brackets, as the compiler could
and refuses those; a system header, which names no file of the repository,
passes.

  check-stage-includes.py --root ROOT --engine ENGINE --stage FOLDER
      [--reach FOLDER...] [--seam HEADER...] [--stamp FILE] FILE...

FOLDER names are engine subfolders; --reach lists the stages FOLDER may
include from (its own among them). With --stamp, FILE is written on success
so the build runs the check again only when a source changes.
"""
import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*("([^"]+)"|<([^>]+)>)')


def resolve(name, including, search):
    """The file NAME reaches, searched as the compiler does: a quoted name in
    the including file's folder first, an angle-bracket one (INCLUDING None)
    on the include path only."""
    for base in ([including.parent] if including else []) + search:
        candidate = (base / name).resolve()
        if candidate.is_file():
            return candidate
    return None


def refusal(target, engine, reach, seam):
    """Why TARGET may not be included from a stage reaching REACH, or None."""
    try:
        parts = target.relative_to(engine).parts
    except ValueError:
        return None  # another library's header: its link decides
    if len(parts) == 1:
        return None if parts[0] in seam else "the entry at the engine's top"
    if parts[0] in reach:
        return None
    return f"the stage '{parts[0]}'"


def check(root, engine, stage, reach, seam, files):
    engine = engine.resolve()
    search = [engine / folder for folder in reach] + [engine, root.resolve()]
    faults = []
    for path in files:
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            spelled, quoted, bracketed = match.groups()
            target = resolve(quoted, path, search) if quoted else resolve(bracketed, None, search)
            why = target and refusal(target, engine, set(reach), set(seam))
            if why:
                faults.append(f"{path}:{number}: {spelled} is a header of {why}; "
                              f"the stage '{stage}' includes only its own, lower stages' and the seam's")
    return faults


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", type=Path, required=True)
    parser.add_argument("--engine", type=Path, required=True)
    parser.add_argument("--stage", required=True)
    parser.add_argument("--reach", nargs="*", default=[])
    parser.add_argument("--seam", nargs="*", default=[])
    parser.add_argument("--stamp", type=Path)
    parser.add_argument("files", nargs="*", type=Path)
    args = parser.parse_args(argv)
    faults = check(args.root, args.engine, args.stage, [args.stage, *args.reach], args.seam, args.files)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    if args.stamp:
        args.stamp.write_text("")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
