#!/usr/bin/env python3
"""Test of scripts/check-dormant.py: the real tree passes; a small tree with a class only its own files and a
test use fails, naming it; listing it with a reason passes; a listed class that the program uses, a listed
name that is no class and an entry without a reason fail."""
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
CHECK = ROOT / "scripts" / "check-dormant.py"

PLANTED = "#pragma once\nnamespace velmo {\n// Planted.\nclass Planted {\npublic:\n    int value = 0;\n};\n}\n"
USER = '#include "app/Planted.h"\nint planted() { velmo::Planted p; return p.value; }\n'

# (files to write, allow-list text, expected to fail, text expected in the output)
CASES = [
    ({"src/app/Planted.h": PLANTED, "tests/app/PlantedTest.cpp": USER}, "", True, "Planted is used only"),
    ({"src/app/Planted.h": PLANTED}, "Planted  waits for its window\n", False, ""),
    ({"src/app/Planted.h": PLANTED, "src/shell/Uses.cpp": USER}, "", False, ""),
    ({"src/app/Planted.h": PLANTED, "src/shell/Uses.cpp": USER}, "Planted  waits\n", True, "take it off"),
    ({"src/app/Planted.h": PLANTED, "src/shell/Uses.cpp": USER}, "Gone  was removed\n", True, "no class"),
    ({"src/app/Planted.h": PLANTED}, "Planted\n", True, "without a reason"),
]


def main():
    failures = []
    real = subprocess.run([sys.executable, str(CHECK), str(ROOT)], capture_output=True, text=True)
    if real.returncode != 0:
        failures.append("the real tree fails:\n" + real.stdout)
    for number, (files, allowed, fails, wanted) in enumerate(CASES):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text)
            (root / "tests").mkdir(exist_ok=True)
            (root / "tests" / "dormant-classes.txt").write_text(allowed)
            result = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
            if (result.returncode != 0) != fails or wanted not in result.stdout:
                failures.append(f"case {number}: exit {result.returncode}, output:\n{result.stdout}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
