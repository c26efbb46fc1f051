#!/usr/bin/env python3
"""Fails when an #include points against the layer direction.

Dependencies point one way:
    platform <- model <- (rules, store) <- capture <- app <- cards <- moodboard <- shelf <- preview <- shell
    web beside the shelf (below the preview); settings and onboarding are leaves; theme sits on platform and
    model and serves every UI folder
    platform <- images <- (store, capture, app, ...): the image room sees only the platform layer
- platform/x11 is the only code under src/ that includes X11/xcb headers; the implementations of the platform
  (platform/x11, platform/freedesktop, platform/media, platform/ai) are included only by shell/ (plus tests,
  benchmarks and fuzz targets);
- outside src/store only "store/HistoryStore.h" of the store may be included (tests/store may include
  the store's own headers);
- src/ never includes the test support.

Usage: scripts/check-includes.py [source-root]   (the repository root; the default is this script's)
Prints one line per wrong include and exits 1 if there is any.
"""
import pathlib
import re
import sys

# What each folder of src/ may include besides itself. Folders that do not exist yet are listed so
# that their first file is checked too.
UI = ["cards", "shelf", "preview", "web", "moodboard", "settings", "onboarding"]
# The UI folders each UI folder may include.
UI_BELOW = {
    "cards": [],
    "moodboard": ["cards"],
    "shelf": ["moodboard", "cards"],
    "web": [],
    "preview": ["shelf", "web", "moodboard", "cards"],
    "settings": ["cards", "moodboard"],
    "onboarding": ["cards", "moodboard"],
}
IMPLEMENTATIONS = ["platform/x11", "platform/freedesktop", "platform/media", "platform/ai"]
BELOW_APP = ["app", "capture", "rules", "store", "images", "model", "platform"]
ALLOWED = {
    "platform": [],
    # The freedesktop implementation (D-Bus, desktop entries, XDG files) needs no X; the X11 one uses its
    # desktop entries to name windows' applications. Media and the model client stand alone.
    "platform/freedesktop": ["platform"],
    "platform/x11": ["platform/freedesktop", "platform"],
    "platform/media": ["platform"],
    "platform/ai": ["platform"],
    "model": ["platform"],
    # Picture decoding, the store's PNG scaler and the memory caches: below the store, beside the model.
    "images": ["platform"],
    "rules": ["model", "platform"],
    # The store keeps the rules' verdicts (code detection, snippet parsing) beside each clip.
    "store": ["rules", "images", "model", "platform"],
    "capture": ["rules", "store", "images", "model", "platform"],
    "app": ["capture", "rules", "store", "images", "model", "platform"],
    # The theme serves every UI folder and sits on the platform and the model only.
    "theme": ["model", "platform"],
    # The UI floor has an order of its own: cards < moodboard < shelf < preview, the web room beside the
    # shelf (below the preview), settings and onboarding as leaves that nothing includes.
    **{ui: BELOW_APP + ["theme"] + lower for ui, lower in UI_BELOW.items()},
    "shell": BELOW_APP + ["theme"] + UI + IMPLEMENTATIONS,
}
FOLDERS = set(ALLOWED)
STORE_PUBLIC = "store/HistoryStore.h"
X11_HEADER = re.compile(r"^(X11|xcb|xkbcommon)/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def folder_of(header):
    """The folder an include such as "platform/x11/X11Pasteboard.h" belongs to, or None."""
    parts = header.split("/")
    if len(parts) >= 3 and "/".join(parts[:2]) in FOLDERS:
        return "/".join(parts[:2])
    if len(parts) >= 2 and parts[0] in FOLDERS:
        return parts[0]
    return None


def check_file(root, path):
    rel = path.relative_to(root)
    top = rel.parts[0]
    # The folder the file belongs to: src/<folder>, tests/<folder>, or bench.
    owner = None
    if top in ("src", "tests") and len(rel.parts) > 2:
        sub = "/".join(rel.parts[1:3]) if len(rel.parts) > 3 else None
        owner = sub if sub in FOLDERS else rel.parts[1]
    errors = []
    try:
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    except OSError as e:
        return [f"{rel}: cannot read ({e})"]
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        bracket, header = m.groups()
        where = f"{rel}:{number}: #include {bracket}{header}{'>' if bracket == '<' else chr(34)}"
        if X11_HEADER.match(header):
            if top == "src" and owner != "platform/x11":
                errors.append(f"{where}: only src/platform/x11 includes X11/xcb headers")
            continue
        if bracket != '"':
            continue
        if top == "src" and ".." in header.split("/"):
            errors.append(f"{where}: include from the src/ root, never through ..")
            continue
        if top == "src" and header.startswith("support/"):
            errors.append(f"{where}: src/ never includes the test support")
            continue
        target = folder_of(header)
        if target is None:
            continue
        if target == "store" and header != STORE_PUBLIC and not (owner == "store"):
            errors.append(f'{where}: outside the store only "{STORE_PUBLIC}" may be included')
            continue
        if top == "src":
            if owner not in ALLOWED:
                errors.append(f"{where}: src/{owner} is not a known folder (add it to scripts/check-includes.py)")
            elif target != owner and target not in ALLOWED[owner]:
                errors.append(f"{where}: {owner} may not include {target} (dependencies point the other way)")
        elif top == "tests" and owner in ALLOWED:
            # A test folder sees what its folder sees; any test may use the real implementations.
            if target != owner and target not in IMPLEMENTATIONS and target not in ALLOWED[owner]:
                errors.append(f"{where}: tests/{owner} may not include {target} (dependencies point the other way)")
    return errors


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    root = root.resolve()
    errors = []
    checked = 0
    for top in ("src", "tests", "bench"):
        for path in sorted((root / top).rglob("*")):
            if path.is_file() and path.suffix in SOURCE_SUFFIXES:
                checked += 1
                errors.extend(check_file(root, path))
    if checked == 0:
        print(f"check-includes: no sources under {root}", file=sys.stderr)
        return 2
    for e in errors:
        print(e)
    if errors:
        print(f"check-includes: {len(errors)} include(s) against the layer direction", file=sys.stderr)
        return 1
    print(f"check-includes: {checked} files follow the layer direction")
    return 0


if __name__ == "__main__":
    sys.exit(main())
