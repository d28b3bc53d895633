#!/usr/bin/python3
"""Line coverage of the Windows code under Wine, from a --coverage build (scripts/coverage-windows).

  coverage_windows.py --build DIR --icu icu.dll [--wine WINE] [--uncovered FILE]

Runs, from the coverage build in DIR: every suite of the Wine unit test program (one run per
suite, as CTest runs them), Quillora.exe without icu.dll, and every case quillora_wine.py
knows (its CASES, with the stand-in runtime and dwmapi.dll of that build). The counts of all the
runs add up in the .gcda files beside the objects. Then it reports the lines executed per file
of src/shell/win/*.cpp and src/platform/*_win.cpp, with totals, and writes each line never
executed, with its text, to FILE (default DIR/uncovered.txt).

A program built with --coverage writes its counts when it ends through exit(), or, in this
build (QUILLORA_COVERAGE), when it ends through the platform layer's exit_process; one that ends
otherwise (a crash, a run killed by the test) leaves no counts for that run.
Under Wine the .gcda paths are the build host's absolute paths, which the program's runs reach
through Wine's Z: drive as long as the current folder is on it (the runs start from DIR).
"""
import argparse
import fnmatch
import glob
import gzip
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "standin"))
sys.path.insert(0, HERE)
import run_wine  # noqa: E402
from quillora_wine import CASES  # noqa: E402

REPORTED = ["src/shell/win/*.cpp", "src/platform/*_win.cpp"]
GCOV = "x86_64-w64-mingw32-gcov"


def build_files(build, suffix):
    """The files of the build folder ending in `suffix`. Symbolic links are not followed: the
    Wine prefixes in the build folder lead to the whole file system (dosdevices/z:)."""
    for folder, _, names in os.walk(build):
        for name in names:
            if name.endswith(suffix):
                yield os.path.join(folder, name)


def wine_run(wine, prefix, program, without_icu=False, log=None):
    env = run_wine.wine_environment(prefix, without_icu)
    done = subprocess.run([wine] + program, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=run_wine.RUN_TIMEOUT, check=False)
    if log:
        with open(log, "ab") as f:
            f.write(done.stdout)
    return done


def run_unit_tests(wine, build, icu):
    prefix = os.path.join(build, "tests", "win", "wine-prefix")
    if not run_wine.prefix_ready(prefix) and run_wine.init_prefix(wine, prefix) != 0:
        sys.exit("Wine cannot start on this machine")
    run_wine.install_icu(prefix, icu)
    program = os.path.join(build, "tests", "win", "quillora_wine_tests.exe")
    listed = wine_run(wine, prefix, [program, "--gtest_list_tests"]).stdout.decode(
        "utf-8", "replace")
    suites = [line[:-1] for line in listed.splitlines()
              if line.endswith(".") and not line.startswith(" ")]
    log = os.path.join(build, "coverage-unit-tests.txt")
    if os.path.exists(log):
        os.remove(log)
    for suite in suites:
        status = wine_run(wine, prefix, [program, f"--gtest_filter={suite}.*"], log=log).returncode
        print(f"unit tests {suite}: status {status}", flush=True)
    exe = os.path.join(build, "Quillora.exe")
    status = wine_run(wine, prefix, [exe], without_icu=True, log=log).returncode
    print(f"Quillora.exe without icu.dll: status {status}", flush=True)


# Test programs of the build that some cases of quillora_wine.py take, by the option that names
# each; passed where the runner has that option.
HELPER_PROGRAMS = {
    "--dwmapi": os.path.join("tests", "win", "standin", "dwmapi", "dwmapi.dll"),
    "--drag-source": os.path.join("tests", "win", "drag", "quillora_drag_source.exe"),
}


def run_cases(wine, build, icu):
    runner = os.path.join(HERE, "standin", "quillora_wine.py")
    standin = os.path.join(build, "tests", "win", "standin")
    results = os.path.join(build, "coverage-results")
    options = subprocess.run(["/usr/bin/python3", runner, "run", "--help"],
                             stdout=subprocess.PIPE, check=False).stdout.decode()
    helpers = []
    for option, path in HELPER_PROGRAMS.items():
        if option in options:
            helpers += [option, os.path.join(build, path)]
    for case in sorted(CASES):
        done = subprocess.run(
            ["/usr/bin/python3", runner, "run", case, "--out", os.path.join(results, case),
             "--exe", os.path.join(build, "Quillora.exe"),
             "--runtime", os.path.join(standin, "runtime", "EBWebView", "x64",
                                       "EmbeddedBrowserWebView.dll"),
             "--icu", icu, "--prefix", os.path.join(standin, "wine-prefix"), "--wine", wine]
            + helpers, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
        status = "?"
        path = os.path.join(results, case, "result.json")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                status = json.load(f)["status"]
        print(f"case {case}: run {done.returncode}, program status {status}", flush=True)


def reported(path):
    relative = os.path.relpath(path, SOURCE)
    return any(fnmatch.fnmatch(relative, pattern) for pattern in REPORTED), relative


def gather(build):
    """{source file: {line: count}} over every object of the build: gcov reads its notes
    (.gcno) and the counts its runs left (.gcda); an object whose code never ran has notes
    only, and its lines count as never run."""
    lines = {}
    work = os.path.join(build, "coverage-gcov")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for notes in build_files(build, ".gcno"):
        subprocess.run([GCOV, "--json-format", "--object-directory", os.path.dirname(notes),
                        notes],
                       cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        for produced in glob.glob(os.path.join(work, "*.gcov.json.gz")):
            with gzip.open(produced, "rt", encoding="utf-8") as f:
                data = json.load(f)
            os.remove(produced)
            for entry in data["files"]:
                path = entry["file"]
                if not os.path.isabs(path):
                    path = os.path.normpath(os.path.join(data.get("current_working_directory",
                                                                  build), path))
                keep, relative = reported(path)
                if not keep:
                    continue
                counts = lines.setdefault(relative, {})
                for line in entry["lines"]:
                    number = line["line_number"]
                    counts[number] = counts.get(number, 0) + line["count"]
    return lines


def report(lines, uncovered_path):
    # A file of the patterns that no program of the build compiles is listed without figures.
    rows = []
    total_hit = total_lines = 0
    with open(uncovered_path, "w", encoding="utf-8") as out:
        for pattern in REPORTED:
            for path in sorted(glob.glob(os.path.join(SOURCE, pattern))):
                relative = os.path.relpath(path, SOURCE)
                counts = lines.get(relative)
                if counts is None:
                    rows.append((relative, None, None))
                    continue
                hit = sum(1 for c in counts.values() if c > 0)
                rows.append((relative, hit, len(counts)))
                total_hit += hit
                total_lines += len(counts)
                with open(path, encoding="utf-8") as f:
                    text = f.read().splitlines()
                missed = sorted(n for n, c in counts.items() if c == 0)
                if missed:
                    out.write(f"== {relative}: {len(missed)} of {len(counts)} lines never run\n")
                    for n in missed:
                        out.write(f"{n:5}: {text[n - 1] if n <= len(text) else ''}\n")
    width = max(len(r[0]) for r in rows)
    print(f"{'file'.ljust(width)}  lines  executed  coverage")
    for relative, hit, count in rows:
        if count is None:
            print(f"{relative.ljust(width)}  no coverage data (not built into the programs run)")
        else:
            print(f"{relative.ljust(width)}  {count:5}  {hit:8}  {100.0 * hit / count:7.1f}%")
    if total_lines:
        print(f"{'total'.ljust(width)}  {total_lines:5}  {total_hit:8}  "
              f"{100.0 * total_hit / total_lines:7.1f}%")
    print(f"lines never run: {uncovered_path}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--icu", required=True)
    parser.add_argument("--wine")
    parser.add_argument("--uncovered")
    parser.add_argument("--report-only", action="store_true",
                        help="report the counts the last runs left, without running anything")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    wine = run_wine.find_wine(args.wine)
    if wine is None:
        sys.exit("Wine is not installed (wine64); run scripts/setup")
    if shutil.which(GCOV) is None:
        sys.exit(f"{GCOV} is not installed (mingw-w64); run scripts/setup")
    os.chdir(build)  # on Wine's Z: drive, where the .gcda paths lead
    if not args.report_only:
        for stale in list(build_files(build, ".gcda")):
            os.remove(stale)
        run_unit_tests(wine, build, args.icu)
        run_cases(wine, build, args.icu)
    report(gather(build), args.uncovered or os.path.join(build, "uncovered.txt"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
