#!/usr/bin/env python3
"""Fails when a source or a header does not compile on its own.

A unity build compiles the sources of a target as one file, so a source that forgets an include it needs
still compiles when an earlier source of its batch made the same include, and so does a header included after
such a source. This check takes the compile commands of a unity build tree (compile_commands.json), and
compiles, syntax only, each source of every unity batch alone, and each header of the folders those sources
come from as the only include of a file, with the flags of its target. It needs a tree that has been built
(the sources include the moc files of their target).

Usage: scripts/check-self-contained.py <build-dir> [-j N]
Prints each file that does not compile alone with the compiler's first lines, and exits 1 if there is any.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^#include "(/[^"]+\.(?:cpp|cxx|cc))"$', re.MULTILINE)


def compile_alone(arguments, batch, source, directory):
    """The unity batch's compile arguments with the batch swapped for `source` and no object written."""
    out = []
    rest = iter(arguments)
    for arg in rest:
        if arg == "-o":
            next(rest, None)
        elif arg != "-c" and arg != batch:
            out.append(arg)
    return out + ["-fsyntax-only", str(source)], directory


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    database = build / "compile_commands.json"
    if not database.is_file():
        print(f"check-self-contained: no {database}: configure and build the tree first", file=sys.stderr)
        return 2

    sources = {}  # source path -> (arguments, directory)
    folders = {}  # folder of sources -> (arguments, directory)
    for entry in json.loads(database.read_text()):
        unity = pathlib.Path(entry["file"])
        if not re.fullmatch(r"unity_\d+_cxx\.cxx", unity.name):
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        for included in INCLUDE.findall(unity.read_text()):
            source = pathlib.Path(included)
            sources.setdefault(source, (arguments, entry["file"], entry["directory"]))
            folders.setdefault(source.parent, (arguments, entry["file"], entry["directory"]))
    if not sources:
        print("check-self-contained: no unity batches in the compile commands (a unity build tree is needed)",
              file=sys.stderr)
        return 2

    with tempfile.TemporaryDirectory(prefix="velmo-self-contained.") as scratch:
        jobs = []
        for source, (arguments, batch, directory) in sorted(sources.items()):
            jobs.append((source, *compile_alone(arguments, batch, source, directory)))
        for folder, (arguments, batch, directory) in sorted(folders.items()):
            for header in sorted(folder.glob("*.h")):
                alone = pathlib.Path(scratch) / (header.parent.name + "_" + header.stem + ".cpp")
                alone.write_text(f'#include "{header}"\n')
                jobs.append((header, *compile_alone(arguments, batch, alone, directory)))

        def run(job):
            name, command, directory = job
            done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
            return name, done.returncode, done.stderr

        failed = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
            for name, code, errors in pool.map(run, jobs):
                if code != 0:
                    failed += 1
                    print(f"{name}: does not compile on its own")
                    print("\n".join(errors.splitlines()[:12]))
    print(f"check-self-contained: {len(jobs) - failed} of {len(jobs)} sources and headers compile on their own")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
