#!/usr/bin/env python3
"""Runs the planted test programs that break the test main's rules on purpose, and checks how each run ends.

Usage: test-planted.py GROUP PROGRAM
  threads-left  PROGRAM is threads_left_planted: each planted test runs alone; a program that joins its threads
                passes; one that leaves a thread of its own (a named one, a QThread, or one behind a test that fails
                halfway) fails and names it; one that hangs ends itself at its deadline, naming its threads.
  missing-tool  PROGRAM is missing_tool_planted: its tests lack a tool each; with CI=true the program fails and
                names every missing tool, without it the program passes and says which tests it skipped and why.

Every run gets the offscreen platform, and CI and VELMO_TEST_DEADLINE only where its case sets them.
"""
import os
import subprocess
import sys
from dataclasses import dataclass, field


@dataclass
class Case:
    name: str
    passes: bool  # whether the program is expected to exit with 0
    wanted: list  # texts expected in its output (standard output and error together)
    unwanted: list = field(default_factory=list)  # texts that must not appear
    args: list = field(default_factory=list)
    env: dict = field(default_factory=dict)
    timeout: int = 120  # seconds before the run counts as one that never ended


def threads_left(test, passes, wanted, deadline=None):
    env = {"VELMO_TEST_DEADLINE": str(deadline)} if deadline else {}
    return Case(test, passes, wanted, args=["--gtest_filter=ThreadsLeftPlanted." + test], env=env, timeout=60)


GROUPS = {
    "threads-left": [
        threads_left("JoinsItsThread", True, []),
        threads_left("LeavesANamedThread", False, ["still running after its tests", "velmo-planted"]),
        threads_left("LeavesAQThread", False, ["velmo-qthread"]),
        threads_left("FailsHalfwayWithAThreadRunning", False, ["planted failure", "velmo-halfway"]),
        threads_left("Hangs", False, ["ran out of time", "velmo-hanging", "(main)"], deadline=3),
    ],
    "missing-tool": [
        Case("CI=true", False,
             ["velmo-planted-absent-tool is missing", "velmo-planted-setup-tool is missing",
              "FAILED  ] MissingToolPlanted.InTheBody", "FAILED  ] MissingToolPlantedInSetUp.NeverRunsItsBody",
              "OK ] MissingToolPlanted.APresentToolLetsTheTestRun"],
             ["ran past"], env={"CI": "true"}),
        Case("CI unset", True,
             ["skipped: velmo-planted-absent-tool is missing", "skipped: velmo-planted-setup-tool is missing",
              "SKIPPED ] MissingToolPlanted.InTheBody", "SKIPPED ] MissingToolPlantedInSetUp.NeverRunsItsBody",
              "OK ] MissingToolPlanted.APresentToolLetsTheTestRun"],
             ["ran past", "FAILED"]),
    ],
}

# Variables a case sets for itself; the caller's values never reach a run.
OWN_VARIABLES = ("CI", "VELMO_TEST_DEADLINE")


def run_case(program, case):
    """The case's failures, each a line naming it."""
    env = {k: v for k, v in os.environ.items() if k not in OWN_VARIABLES}
    env.update(QT_QPA_PLATFORM="offscreen", **case.env)
    try:
        result = subprocess.run([program, *case.args], env=env, capture_output=True, text=True,
                                timeout=case.timeout)
    except subprocess.TimeoutExpired:
        return [f"{case.name}: did not end within {case.timeout} s"]
    output = result.stdout + result.stderr
    failures = []
    if (result.returncode == 0) != case.passes:
        failures.append(f"{case.name}: exit {result.returncode}, expected {'success' if case.passes else 'failure'}")
    failures += [f"{case.name}: '{text}' not in the output" for text in case.wanted if text not in output]
    failures += [f"{case.name}: '{text}' in the output" for text in case.unwanted if text in output]
    if failures:
        failures.append(f"{case.name}: the output was:\n{output}")
    return failures


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in GROUPS:
        print(f"usage: {sys.argv[0]} {{{','.join(GROUPS)}}} PROGRAM", file=sys.stderr)
        return 2
    cases = GROUPS[sys.argv[1]]
    failed = 0
    for case in cases:
        failures = run_case(sys.argv[2], case)
        failed += bool(failures)
        for failure in failures:
            print(failure)
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
