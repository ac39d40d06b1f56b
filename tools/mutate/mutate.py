#!/usr/bin/env python3
"""Checks that the tests catch small faults: applies one-line changes to the game's code one
at a time, rebuilds the test programs that cover them, runs them and says whether a test
failed (KILLED) or none did (SURVIVED). The source file is always put back.

A list holds one change a line:  path | exact old text | new text
(paths from the repository root; the old text must occur exactly once in the file; blank
lines and lines starting with # are skipped; the separator is " | ", space-bar-space;
"\\n" stands for a line break, for a change whose old text needs the next line to be unique).

    tools/mutate/mutate.py tools/mutate/screens.txt            # every change of the list
    tools/mutate/mutate.py --build build --only 3 LIST          # the third change only
    tools/mutate/mutate.py --from 11 LIST                       # from the eleventh on
    tools/mutate/mutate.py --ctest 'fuzz|e2e' LIST              # run ctest -LE instead
    tools/mutate/mutate.py --targets test_e2e_e2e --gtest-filter 'DisplayModes*' LIST

By default the test programs of the changed file's folder (build/tests/test_<folder>_*,
without e2e) are rebuilt and run, for ui/ and audio/ also those of screens/; --targets
names others (an end-to-end program also rebuilds the game it runs), --gtest-filter
chooses their tests.
"""
import argparse
import os
import re
import signal
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# A folder's own programs first; the screens' tests also drive the widgets and the sound.
FOLDER_TARGETS = {
    "screens": ["test_screens_unit", "test_screens_audio"],
    "ui": ["test_ui_unit", "test_ui_audio", "test_ui_gl", "test_screens_unit"],
    "audio": ["test_audio_unit", "test_audio_audio", "test_screens_unit", "test_screens_audio"],
    "puzzle": ["test_puzzle_unit"],
    "core": ["test_core_unit"],
    "graphics": ["test_graphics_unit"],
    "scene": ["test_scene_unit"],
}

saved = {}  # path -> original bytes, put back on any exit


def restore_all():
    for path, data in list(saved.items()):
        with open(path, "wb") as f:
            f.write(data)
        del saved[path]


def on_signal(signum, _frame):
    restore_all()
    sys.exit(128 + signum)


def parse(list_path):
    changes = []
    with open(list_path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = line.split(" | ", 2)
            if len(parts) != 3:
                changes.append((n, line, None, None, "needs three fields"))
                continue
            # "\\n" in either text stands for a line break.
            old, new = (t.replace("\\n", "\n") for t in parts[1:])
            changes.append((n, parts[0].strip(), old, new, None))
    return changes


def targets_for(path, build):
    folder = path.split("/", 1)[0]
    names = FOLDER_TARGETS.get(folder, [])
    # Only the programs this build has (a folder may have no tests of a label).
    ninja = subprocess.run(["ninja", "-C", build, "-t", "targets", "all"], capture_output=True, text=True).stdout
    have = set(re.findall(r"^(test_\w+):", ninja, re.M))
    return [t for t in names if t in have]


def run_tests(build, targets, ctest_exclude, jobs, gtest_filter):
    """Returns the names of the failed tests (empty when all passed)."""
    if ctest_exclude is not None:
        r = subprocess.run(["ctest", "--test-dir", build, "-LE", ctest_exclude, "-j", str(jobs),
                            "--output-on-failure"], capture_output=True, text=True)
        failed = re.findall(r"^\s*\d+ - (\S+) \(", r.stdout, re.M)
        return failed or ([] if r.returncode == 0 else ["ctest exit %d" % r.returncode])
    failed = []
    for t in targets:
        exe = os.path.join(build, "tests", t)
        try:
            cmd = [exe, "--gtest_brief=1"] + (["--gtest_filter=" + gtest_filter] if gtest_filter else [])
            r = subprocess.run(cmd, capture_output=True, text=True, cwd=build, timeout=900)
        except subprocess.TimeoutExpired:
            failed.append(t + " (timed out)")
            continue
        names = sorted(set(re.findall(r"^\[  FAILED  \] ([\w/]+\.[\w/]+)", r.stdout, re.M)))
        if names:
            failed += names
        elif r.returncode != 0:
            failed.append("%s (exit %d)" % (t, r.returncode))
    return failed


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("list")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--only", type=int, action="append", help="run only the n-th change (1-based); may repeat")
    ap.add_argument("--from", dest="first", type=int, default=1, help="start at the n-th change (a later round)")
    ap.add_argument("--targets", help="comma-separated test programs to build and run")
    ap.add_argument("--ctest", metavar="EXCLUDE", help="build everything and run ctest -LE EXCLUDE")
    ap.add_argument("--gtest-filter", help="run only these tests of the programs (GoogleTest's filter)")
    ap.add_argument("-j", "--jobs", type=int, default=4)
    args = ap.parse_args()
    build = os.path.abspath(args.build)

    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, on_signal)

    changes = parse(args.list)
    results = []
    built = set()  # the programs built with a change in them
    try:
        for i, (n, path, old, new, bad) in enumerate(changes, 1):
            if (args.only and i not in args.only) or i < args.first:
                continue
            label = "%d. %s: %s -> %s" % (i, path, old and old.strip(), new and new.strip())
            full = os.path.join(ROOT, path)
            if bad or not os.path.isfile(full):
                results.append((label, "UNUSABLE", bad or "no such file"))
                print("UNUSABLE  " + label, flush=True)
                continue
            with open(full, "rb") as f:
                data = f.read()
            text = data.decode("utf-8")
            if text.count(old) != 1:
                results.append((label, "UNUSABLE", "old text occurs %d times" % text.count(old)))
                print("UNUSABLE  %s (old text occurs %d times)" % (label, text.count(old)), flush=True)
                continue
            saved[full] = data
            try:
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text.replace(old, new))
                targets = args.targets.split(",") if args.targets else targets_for(path, build)
                build_cmd = ["ninja", "-C", build, "-j", str(args.jobs)]
                if args.ctest is None:
                    # An end-to-end test runs the game: it is built with the change too.
                    needed = targets + (["zembricks"] if any(t.endswith("_e2e") for t in targets) else [])
                    build_cmd += needed
                    built.update(needed)
                b = subprocess.run(build_cmd, capture_output=True, text=True)
                if b.returncode != 0:
                    verdict, detail = "NOBUILD", "does not compile"
                else:
                    failed = run_tests(build, targets, args.ctest, args.jobs + 2, args.gtest_filter)
                    verdict = "KILLED" if failed else "SURVIVED"
                    detail = ", ".join(failed[:4]) + (" ..." if len(failed) > 4 else "")
            finally:
                restore_all()
            results.append((label, verdict, detail))
            print("%-9s %s%s" % (verdict, label, "  [" + detail + "]" if detail else ""), flush=True)
    finally:
        restore_all()
        # Rebuild from the restored sources, so no program in the build folder keeps the last change.
        if built or args.ctest is not None:
            subprocess.run(["ninja", "-C", build, "-j", str(args.jobs)] + sorted(built), capture_output=True)
    survived = [r for r in results if r[1] == "SURVIVED"]
    print("\n%d tried, %d killed, %d survived" % (len(results), sum(r[1] == "KILLED" for r in results), len(survived)))
    return 1 if survived else 0


if __name__ == "__main__":
    sys.exit(main())
