#!/usr/bin/env python3
"""Test of the rule on missing tools: missing_tool_planted's tests lack a tool each; with CI=true the program
fails and names every missing tool, without it the program passes and says which tests it skipped and why."""
import os
import subprocess
import sys

# (CI value or None, expected to pass, texts expected in the output, texts that must not appear)
CASES = [
    ("true", False, ["velmo-planted-absent-tool is missing", "velmo-planted-setup-tool is missing",
                     "FAILED  ] MissingToolPlanted.InTheBody", "FAILED  ] MissingToolPlantedInSetUp.NeverRunsItsBody",
                     "OK ] MissingToolPlanted.APresentToolLetsTheTestRun"],
     ["ran past"]),
    (None, True, ["skipped: velmo-planted-absent-tool is missing", "skipped: velmo-planted-setup-tool is missing",
                  "SKIPPED ] MissingToolPlanted.InTheBody", "SKIPPED ] MissingToolPlantedInSetUp.NeverRunsItsBody",
                  "OK ] MissingToolPlanted.APresentToolLetsTheTestRun"],
     ["ran past", "FAILED"]),
]


def main():
    program = sys.argv[1]
    failures = []
    for ci, passes, wanted, unwanted in CASES:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env.pop("CI", None)
        if ci:
            env["CI"] = ci
        result = subprocess.run([program], env=env, capture_output=True, text=True, timeout=120)
        output = result.stdout + result.stderr
        name = f"CI={ci}"
        if (result.returncode == 0) != passes:
            failures.append(f"{name}: exit {result.returncode}, expected {'success' if passes else 'failure'}")
        failures += [f"{name}: '{text}' not in the output" for text in wanted if text not in output]
        failures += [f"{name}: '{text}' in the output" for text in unwanted if text in output]
        if failures:
            print(output)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
