#!/usr/bin/env python3
"""Test of the test main's rule on threads: each planted test of threads_left_planted runs alone; a program
that joins its threads passes; one that leaves a thread of its own (a named one, a QThread, or one behind a test
that fails halfway) fails and names it; one that hangs ends itself at its deadline, naming its threads."""
import os
import subprocess
import sys

# (test, deadline in seconds or None, expected to pass, texts expected on standard error)
CASES = [
    ("JoinsItsThread", None, True, []),
    ("LeavesANamedThread", None, False, ["still running after its tests", "velmo-planted"]),
    ("LeavesAQThread", None, False, ["velmo-qthread"]),
    ("FailsHalfwayWithAThreadRunning", None, False, ["planted failure", "velmo-halfway"]),
    ("Hangs", 3, False, ["ran out of time", "velmo-hanging", "(main)"]),
]


def main():
    program = sys.argv[1]
    failures = []
    for test, deadline, passes, wanted in CASES:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env.pop("VELMO_TEST_DEADLINE", None)
        if deadline:
            env["VELMO_TEST_DEADLINE"] = str(deadline)
        try:
            result = subprocess.run([program, "--gtest_filter=ThreadsLeftPlanted." + test], env=env,
                                    capture_output=True, text=True, timeout=60)
        except subprocess.TimeoutExpired:
            failures.append(f"{test}: did not end")
            continue
        output = result.stdout + result.stderr
        if (result.returncode == 0) != passes:
            failures.append(f"{test}: exit {result.returncode}, expected {'success' if passes else 'failure'}:\n{output}")
        for text in wanted:
            if text not in result.stderr and text not in output:
                failures.append(f"{test}: '{text}' not in the output:\n{output}")
    for failure in failures:
        print(failure)
    print(f"{len(CASES) - len({f.split(':')[0] for f in failures})} passed, "
          f"{len({f.split(':')[0] for f in failures})} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
