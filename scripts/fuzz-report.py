#!/usr/bin/env python3
"""Reads the libFuzzer logs scripts/fuzz left, one folder a target: inputs
run, coverage at start and end, findings with their reproducers. Exits 1
when any target found something."""
import pathlib
import re
import sys

FINDING_PREFIXES = ("crash-", "leak-", "timeout-", "oom-", "slow-unit-")


def coverage(line):
    m = re.search(r"\bcov: (\d+)", line)
    return int(m.group(1)) if m else None


def main():
    runs = pathlib.Path(sys.argv[1])
    found_any = False
    print(f"{'target':32} {'inputs':>10} {'per s':>8} {'cov start':>9} {'cov end':>8}  findings")
    for run in sorted(p for p in runs.iterdir() if p.is_dir()):
        log = (run / "log").read_text(errors="replace").splitlines() if (run / "log").exists() else []
        start = next((coverage(l) for l in log if "INITED" in l and coverage(l) is not None), None)
        end = next((coverage(l) for l in reversed(log) if coverage(l) is not None), None)
        stats = dict(re.findall(r"stat::(\w+):\s+(\d+)", "\n".join(log)))
        findings = sorted(p.name for p in run.iterdir() if p.name.startswith(FINDING_PREFIXES))
        status = (run / "status").read_text().strip() if (run / "status").exists() else "?"
        if status != "0" and not findings:
            findings = [f"exit {status}, see {run / 'log'}"]
        found_any |= bool(findings)
        print(f"{run.name:32} {stats.get('number_of_executed_units', '?'):>10} "
              f"{stats.get('average_exec_per_sec', '?'):>8} {start if start is not None else '?':>9} "
              f"{end if end is not None else '?':>8}  "
              + (", ".join(str(run / f) if not f.startswith("exit") else f for f in findings) or "none"))
    return 1 if found_any else 0


if __name__ == "__main__":
    sys.exit(main())
