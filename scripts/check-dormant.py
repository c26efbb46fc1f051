#!/usr/bin/env python3
"""Fails when a class of src/ is used by nothing in src/ but its own files: built and tested, yet never
reached by the program a user starts.

A class counts as used when any file under src/ other than its own header and source names it as a word.
Classes still waiting for the window that will use them are listed, each with the reason, in
tests/dormant-classes.txt ("Name  reason", one a line, "#" starts a comment). An entry whose class is now used,
or no longer exists, fails too, so that the list says exactly what is still dormant.

Usage: scripts/check-dormant.py [source-root]   (the repository root; the default is this script's)
Prints one line per finding and exits 1 if there is any.
"""
import pathlib
import re
import sys


def dormant_allow_list(root):
    listed = {}
    path = root / "tests" / "dormant-classes.txt"
    if not path.exists():
        return listed
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, _, reason = line.partition(" ")
        if not reason.strip():
            print(f"{path}:{number}: {name} is listed without a reason")
            listed[name] = None
        else:
            listed[name] = reason.strip()
    return listed


def classes_of(root):
    """Each class or struct defined in a header named after it: name -> header."""
    found = {}
    for header in sorted((root / "src").rglob("*.h")):
        name = header.stem
        text = header.read_text(encoding="utf-8", errors="replace")
        if re.search(rf"^(class|struct) {re.escape(name)}\b(?!;)", text, re.M):
            found[name] = header
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    sources = {p: p.read_text(encoding="utf-8", errors="replace")
               for p in (root / "src").rglob("*") if p.suffix in (".h", ".cpp")}
    listed = dormant_allow_list(root)
    problems = [name for name, reason in listed.items() if reason is None]
    classes = classes_of(root)
    for name, header in classes.items():
        word = re.compile(rf"\b{re.escape(name)}\b")
        own = {header, header.with_suffix(".cpp")}
        used = any(word.search(text) for path, text in sources.items() if path not in own)
        rel = header.relative_to(root)
        if not used and name not in listed:
            problems.append(f"{rel}: {name} is used only by its own files (and tests): have the program build "
                            f"and use it, or list it in tests/dormant-classes.txt with the reason")
        elif used and name in listed:
            problems.append(f"{rel}: {name} is used by the program now: take it off tests/dormant-classes.txt")
    for name in listed:
        if name not in classes:
            problems.append(f"tests/dormant-classes.txt: {name} is no class of src/ any more")
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
