#!/usr/bin/env python3
"""Test of scripts/check-self-contained.py: a planted folder of a unity batch, compiled with the flags of a real
target of the build tree given, where one header leans on an include that only its source makes. Its headers
check (--headers, as CI runs it every time) names that header and fails; the full check passes it, since the
source that includes it first is whole; and the folder without that header passes both.

Usage: scripts/test-check-self-contained.py <configured build-dir>
"""
import json
import pathlib
import shlex
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
CHECK = ROOT / "scripts" / "check-self-contained.py"

WHOLE_HEADER = """#pragma once
#include <QString>
inline QString plantedGreeting() { return QStringLiteral("hello"); }
"""
# Converts a guarded pointer to a class it only declares: fine in its own source, which includes the class after
# it, and an error alone.
LEANING_HEADER = """#pragma once
#include <QObject>
#include <QPointer>
class QTimer;
inline QTimer* plantedTimer(const QPointer<QTimer>& timer) { return timer; }
"""
LEANING_SOURCE = """#include "PlantedLeaning.h"
#include <QTimer>
QTimer* plantedUse() { return plantedTimer(QPointer<QTimer>()); }
"""


def plant(scratch, build, with_leaning):
    """A build folder of its own whose one unity batch holds the planted sources, with the compile arguments of
    the real tree's first unity batch."""
    entries = json.loads((build / "compile_commands.json").read_text())
    real = next(e for e in entries if e["file"].endswith("_cxx.cxx"))
    arguments = real.get("arguments") or shlex.split(real["command"])
    folder = scratch / ("with" if with_leaning else "without")
    source = folder / "src"
    source.mkdir(parents=True)
    (source / "PlantedWhole.h").write_text(WHOLE_HEADER)
    (source / "PlantedWhole.cpp").write_text('#include "PlantedWhole.h"\n')
    sources = [source / "PlantedWhole.cpp"]
    if with_leaning:
        (source / "PlantedLeaning.h").write_text(LEANING_HEADER)
        (source / "PlantedLeaning.cpp").write_text(LEANING_SOURCE)
        sources.append(source / "PlantedLeaning.cpp")
    tree = folder / "build"
    tree.mkdir()
    batch = tree / "unity_0_cxx.cxx"
    batch.write_text("".join(f'#include "{s}"\n' for s in sources))
    swapped = [str(batch) if a == real["file"] else a for a in arguments]
    database = [{"directory": str(tree), "file": str(batch), "arguments": swapped}]
    (tree / "compile_commands.json").write_text(json.dumps(database))
    return tree


def run_check(tree, *options):
    return subprocess.run([sys.executable, str(CHECK), str(tree), "-j", "2", *options], capture_output=True,
                          text=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build = pathlib.Path(sys.argv[1]).resolve()
    failures = []
    with tempfile.TemporaryDirectory(prefix="velmo-self-contained-test.") as tmp:
        scratch = pathlib.Path(tmp)
        leaning = plant(scratch, build, True)
        whole = plant(scratch, build, False)
        # (tree, options, expected exit code, header named as failing or None)
        cases = [
            (leaning, ["--headers"], 1, "PlantedLeaning.h"),
            (leaning, [], 0, None),
            (whole, ["--headers"], 0, None),
            (whole, [], 0, None),
        ]
        for tree, options, code, named in cases:
            done = run_check(tree, *options)
            what = f"{tree.parent.name} {' '.join(options) or '(full)'}"
            failing = [line for line in done.stdout.splitlines() if line.endswith("does not compile on its own")]
            if done.returncode != code:
                failures.append(f"{what}: exit {done.returncode}, expected {code}\n{done.stdout}{done.stderr}")
            elif named and not any(named in line for line in failing):
                failures.append(f"{what}: {named} is not named as failing\n{done.stdout}")
            elif len(failing) > (1 if named else 0):
                failures.append(f"{what}: more files than the planted one fail\n{done.stdout}")
    for failure in failures:
        print(failure)
    print(f"test-check-self-contained: {len(cases) - len(failures)} of {len(cases)} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
