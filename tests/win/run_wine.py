#!/usr/bin/python3
"""Runs a Windows program under Wine for CTest, in a private, headless Wine prefix.

  run_wine.py --wine WINE --prefix DIR --init
      Creates (or updates) the prefix with wineboot. Done once, by the first test.
  run_wine.py --wine WINE --prefix DIR [--expect-status N] [--expect-stderr TEXT]... -- PROGRAM ARGS...
      Runs PROGRAM with its standard error redirected to a file. Without expectations the
      program's own status is the test's; with them, the status must equal N and standard
      error must contain each TEXT.

  --icu DLL puts DLL into the prefix's system folder as icu.dll before anything runs, where
  Windows keeps its own and where the programs load it from (Wine has none); --needs-icu
  skips the test when DLL is not there (scripts/test-windows builds it); --without-icu runs
  PROGRAM as on a system without icu.dll.

Exits 77 (CTest's skip code here) with a message when Wine is missing or cannot start on
this machine, or when the program has not been built.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# wineboot's first run builds the prefix; later programs start in seconds. Generous limits:
# they only turn a hung Wine into a failure instead of a stuck test run.
INIT_TIMEOUT = 600
RUN_TIMEOUT = 600


def wine_environment(prefix, without_icu=False):
    env = dict(os.environ)
    env["WINEPREFIX"] = prefix
    env["WINEDEBUG"] = "-all"
    # No Mono or Gecko download prompts; nothing here needs them. Without ICU: a system that
    # has no icu.dll, whatever the prefix's system folder holds.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=" + (";icu=" if without_icu else "")
    # Headless: without a display Wine runs console and GUI programs alike, and creating a
    # window fails instead of opening one.
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def find_wine(named):
    if named and os.path.isfile(named) and os.access(named, os.X_OK):
        return named
    for candidate in ("wine64", "wine"):
        found = shutil.which(candidate) or (
            f"/usr/lib/wine/{candidate}" if os.path.exists(f"/usr/lib/wine/{candidate}") else None)
        if found:
            return found
    return None


def prefix_ready(prefix):
    return os.path.exists(os.path.join(prefix, "system.reg")) and os.path.isdir(
        os.path.join(prefix, "drive_c", "windows", "system32"))


def init_prefix(wine, prefix):
    os.makedirs(os.path.dirname(prefix) or ".", exist_ok=True)
    try:
        done = subprocess.run([wine, "wineboot", "-i"], env=wine_environment(prefix),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=INIT_TIMEOUT)
    except (OSError, subprocess.TimeoutExpired) as error:
        print(f"SKIP: Wine cannot start on this machine ({error})")
        return SKIP
    # The server keeps running for a few seconds; wait so the prefix is complete on disk.
    subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-w"],
                   env=wine_environment(prefix), check=False)
    if done.returncode != 0 or not prefix_ready(prefix):
        print(done.stdout.decode(errors="replace"))
        print(f"SKIP: Wine cannot start on this machine (wineboot ended with {done.returncode})")
        return SKIP
    print(f"Wine prefix ready: {prefix}")
    return 0


def install_icu(prefix, dll):
    """Copies `dll` to the prefix's system folder as icu.dll unless the same file is there."""
    target = os.path.join(prefix, "drive_c", "windows", "system32", "icu.dll")
    if os.path.exists(target) and os.path.getsize(target) == os.path.getsize(dll) \
            and os.path.getmtime(target) >= os.path.getmtime(dll):
        return
    partial = target + ".partial"
    shutil.copy2(dll, partial)
    os.replace(partial, target)


def run_program(wine, prefix, program, expect_status, expect_stderr, icu=None,
                without_icu=False):
    """expect_stderr: texts that standard error must each contain (empty: no check)."""
    if not os.path.exists(program[0]):
        print(f"SKIP: {program[0]} is not built; run scripts/test-windows first")
        return SKIP
    if not prefix_ready(prefix):
        status = init_prefix(wine, prefix)
        if status != 0:
            return status
    if icu:
        install_icu(prefix, icu)
    with tempfile.TemporaryFile() as err:
        try:
            done = subprocess.run([wine] + program, env=wine_environment(prefix, without_icu),
                                  stdout=subprocess.PIPE, stderr=err, timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            print(f"FAIL: {program[0]} did not end within {RUN_TIMEOUT} s under Wine")
            return 1
        err.seek(0)
        stderr = err.read().decode("utf-8", errors="replace")
    sys.stdout.write(done.stdout.decode("utf-8", errors="replace"))
    print("--- standard error ---")
    sys.stdout.write(stderr)
    print(f"--- exit status {done.returncode} ---")

    if expect_status is None and not expect_stderr:
        return done.returncode
    ok = True
    if expect_status is not None and done.returncode != expect_status:
        print(f"FAIL: exit status {done.returncode}, expected {expect_status}")
        ok = False
    for text in expect_stderr:
        if text not in stderr:
            print(f"FAIL: standard error does not contain {text!r}")
            ok = False
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--init", action="store_true")
    parser.add_argument("--expect-status", type=int)
    parser.add_argument("--expect-stderr", action="append")
    parser.add_argument("--icu")
    parser.add_argument("--needs-icu", action="store_true")
    parser.add_argument("--without-icu", action="store_true")
    parser.add_argument("program", nargs="*")
    args = parser.parse_args()
    icu = args.icu if args.icu and os.path.exists(args.icu) else None
    if args.needs_icu and icu is None:
        print(f"SKIP: {args.icu} is not built; run scripts/test-windows first")
        return SKIP

    wine = find_wine(args.wine)
    if wine is None:
        print("SKIP: Wine is not installed (wine64); run scripts/setup")
        return SKIP
    if args.init:
        status = init_prefix(wine, args.prefix)
        if status == 0 and icu:
            install_icu(args.prefix, icu)
        return status
    if not args.program:
        parser.error("no program to run")
    return run_program(wine, args.prefix, args.program, args.expect_status,
                       args.expect_stderr or [], icu, args.without_icu)


if __name__ == "__main__":
    sys.exit(main())
