#!/usr/bin/env python3
"""Checks the Java entry against Java itself: the native method javac
declares for corvale.server.translate.Lodestow must be the name and
argument size linchpin.def exports, and a real JVM with -Xcheck:jni must
call the entry's steps cleanly."""
import argparse
import pathlib
import re
import shutil
import subprocess
import sys

SOURCES = ["Lodestow.java", "ProbeTrace.java", "LodestowProbe.java"]
POINTER_SIZE_32 = 4  # every JNI argument (environment, object, jstring) is a pointer


def declared_native_method(header):
    text = header.read_text()
    m = re.search(r"JNIEXPORT\s+(\w+)\s+JNICALL\s+(\w+)\s*\(([^)]*)\)", text)
    if not m:
        raise SystemExit(f"{header}: no native method declared")
    params = [p.strip() for p in m.group(3).split(",")]
    return m.group(1), m.group(2), params


def exported_java_name(deffile):
    for line in deffile.read_text().splitlines():
        m = re.match(r"\s*(_Java_\S+)@(\d+)\s*=", line)
        if m:
            return m.group(1), int(m.group(2))
    raise SystemExit(f"{deffile}: no Java export")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--javac", required=True)
    ap.add_argument("--java", required=True)
    ap.add_argument("--sources", required=True)
    ap.add_argument("--def", dest="deffile", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()

    work = pathlib.Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    (work / "classes").mkdir(parents=True)
    package = pathlib.Path(args.sources) / "corvale" / "server" / "translate"
    subprocess.run([args.javac, "-h", str(work / "headers"), "-d", str(work / "classes")]
                   + [str(package / s) for s in SOURCES], check=True)

    problems = []
    result, name, params = declared_native_method(work / "headers" / "corvale_server_translate_Lodestow.h")
    exported, argument_bytes = exported_java_name(pathlib.Path(args.deffile))
    if result != "jlong":
        problems.append(f"javac declares a {result} result, not jlong")
    if "_" + name != exported:
        problems.append(f"javac's name {name} is not the export {exported}")
    if params != ["JNIEnv *", "jobject", "jstring", "jstring", "jstring", "jstring"]:
        problems.append(f"javac's parameters {params} are not environment, object and four strings")
    if len(params) * POINTER_SIZE_32 != argument_bytes:
        problems.append(f"{len(params)} parameters take {len(params) * POINTER_SIZE_32} bytes, the export says {argument_bytes}")

    run = subprocess.run([args.java, "-Xcheck:jni", "-cp", str(work / "classes"),
                          "corvale.server.translate.LodestowProbe", args.probe],
                         capture_output=True, text=True)
    print(run.stdout, end="")
    print(run.stderr, end="", file=sys.stderr)
    if run.returncode != 0:
        problems.append(f"the JVM run ended with {run.returncode}")
    if "WARNING in native method" in run.stdout + run.stderr or "FATAL ERROR" in run.stdout + run.stderr:
        problems.append("-Xcheck:jni reported a fault")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
