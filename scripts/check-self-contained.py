#!/usr/bin/env python3
"""Fails when a source or a header does not compile on its own.

A unity build compiles the sources of a target as one file, so a source that forgets an include it needs
still compiles when an earlier source of its batch made the same include, and so does a header included after
such a source. This check takes the compile commands of a unity build tree (compile_commands.json), and
compiles, syntax only, each source of every unity batch alone with the flags of its target, and each header of
the folders those sources come from as the only include of a file. A header that a source of its folder
includes first is checked with that source. A header is compiled with the flags of its own target, else with
those of the target that sees its folder with the most include roots (a header may need a library that its
users link, as a test helper needs the libraries of the tests). It needs a tree that has been built (the
sources include the moc files of their target).

With --headers it checks the headers alone, each one of them (also those a source includes first), without
the sanitizer and debug flags of the tree: the cheap form that CI runs every time (a header costs about a
second, a source several), which needs only a configured tree. A source that forgets an include its own
header does not make is left to the full check.

Usage: scripts/check-self-contained.py <build-dir> [--headers] [-j N] [path ...]   (paths: check only the files
below them)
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

BATCH = re.compile(r"unity_\d+_cxx\.cxx")
INCLUDED = re.compile(r'^#include "(/[^"]+\.(?:cpp|cxx|cc))"$', re.MULTILINE)
FIRST_INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


# Flags that change nothing about whether a file compiles, only what it costs: sanitizers, debug information
# and optimisation.
COSTLY = re.compile(r"-f(no-)?sanitize.*|-g.*|-O.*|-fno-omit-frame-pointer")


def compile_alone(arguments, batch, source, directory, light=False):
    """The unity batch's compile arguments with the batch swapped for `source` and no object written; `light`
    leaves out the flags in COSTLY."""
    out = []
    rest = iter(arguments)
    for arg in rest:
        if arg == "-o":
            next(rest, None)
        elif arg != "-c" and arg != batch and not (light and COSTLY.fullmatch(arg)):
            out.append(arg)
    return out + ["-fsyntax-only", str(source)], directory


def include_roots(arguments):
    return [arg[2:] for arg in arguments if arg.startswith("-I") and "/include-roots/" in arg]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--headers", action="store_true", help="check every header alone, and no source")
    # The cores this process may run on (CI pins its run to a few), not all the machine has.
    parser.add_argument("-j", type=int, default=len(os.sched_getaffinity(0)) or 2)
    parser.add_argument("paths", nargs="*", help="check only the files below these paths")
    args = parser.parse_args()
    wanted = [pathlib.Path(p).resolve() for p in args.paths]

    def chosen(path):
        return not wanted or any(path == w or w in path.parents for w in wanted)

    build = pathlib.Path(args.build).resolve()
    database = build / "compile_commands.json"
    if not database.is_file():
        print(f"check-self-contained: no {database}: configure and build the tree first", file=sys.stderr)
        return 2

    sources = {}  # source -> (arguments, batch, directory)
    folders = {}  # folder of sources -> (arguments, batch, directory) of its first target
    commands = []  # one (arguments, batch, directory) per target
    for entry in json.loads(database.read_text()):
        batch = pathlib.Path(entry["file"])
        if not BATCH.fullmatch(batch.name):
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        command = (arguments, entry["file"], entry["directory"])
        if not any(c[0] == arguments for c in commands):
            commands.append(command)
        for included in INCLUDED.findall(batch.read_text()):
            source = pathlib.Path(included)
            sources.setdefault(source, command)
            folders.setdefault(source.parent, command)
    if not sources:
        print("check-self-contained: no unity batches in the compile commands (a unity build tree is needed)",
              file=sys.stderr)
        return 2

    def own_root(folder, arguments):
        """The include root of the folder's target: the one holding links to the folder's headers."""
        for root in include_roots(arguments):
            links = pathlib.Path(root)
            if any(link.is_symlink() and link.resolve().parent == folder for link in links.rglob("*.h")):
                return root
        return None

    def widest_user(folder, arguments):
        root = own_root(folder, arguments)
        users = [c for c in commands if root and root in include_roots(c[0]) and c[0] != arguments]
        return max(users, key=lambda c: len(include_roots(c[0])), default=None)

    def first_include(source):
        match = FIRST_INCLUDE.search(source.read_text(errors="replace"))
        return source.parent / pathlib.Path(match.group(1)).name if match else None

    with tempfile.TemporaryDirectory(prefix="velmo-self-contained.") as scratch:
        jobs = []
        light = args.headers
        for source, (arguments, batch, directory) in sorted(sources.items()):
            if chosen(source) and not args.headers:
                jobs.append((source, [compile_alone(arguments, batch, source, directory)]))
        covered = set() if args.headers else {first_include(source) for source in sources}
        for folder, (arguments, batch, directory) in sorted(folders.items()):
            user = None
            for header in sorted(folder.glob("*.h")):
                if header in covered or not chosen(header):
                    continue
                alone = pathlib.Path(scratch) / (header.parent.name + "_" + header.stem + ".cpp")
                alone.write_text(f'#include "{header}"\n')
                tries = [compile_alone(arguments, batch, alone, directory, light)]
                user = user or widest_user(folder, arguments)
                if user:
                    tries.append(compile_alone(user[0], user[1], alone, user[2], light))
                jobs.append((header, tries))

        def run(job):
            name, tries = job
            errors = ""
            for command, directory in tries:
                done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
                if done.returncode == 0:
                    return name, ""
                errors = errors or done.stderr
            return name, errors or "(no output)"

        failed = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
            for name, errors in pool.map(run, jobs):
                if errors:
                    failed += 1
                    print(f"{name}: does not compile on its own")
                    print("\n".join(errors.splitlines()[:12]))
    print(f"check-self-contained: {len(jobs) - failed} of {len(jobs)} sources and headers compile on their own")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
