#!/usr/bin/env python3
"""Test of scripts/check-includes.py: the real tree passes; a temporary copy with one wrong-way include
planted fails, naming the file and line; allowed includes planted the same way still pass."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
CHECK = ROOT / "scripts" / "check-includes.py"

# (file to plant in, include line, expected to fail)
CASES = [
    ("src/model/Planted.h", '#include "capture/ClipboardMonitor.h"', True),
    ("src/platform/Planted.cpp", '#include "model/Clip.h"', True),
    ("src/rules/Planted.cpp", '#include "store/HistoryStore.h"', True),
    ("src/capture/Planted.cpp", '#include "app/Preferences.h"', True),
    ("src/app/Planted.cpp", '#include "theme/BoardPalette.h"', True),
    ("src/theme/Planted.cpp", '#include "shell/MainWindow.h"', True),
    ("src/cards/Planted.cpp", '#include "shell/MainWindow.h"', True),
    ("src/app/Planted.cpp", '#include "platform/x11/X11Pasteboard.h"', True),
    ("src/capture/Planted.cpp", "#include <xcb/xcb.h>", True),
    ("src/platform/Planted.cpp", "#include <X11/Xlib.h>", True),
    ("src/app/Planted.cpp", '#include "store/HistoryDatabase.h"', True),
    ("tests/capture/PlantedTest.cpp", '#include "store/SqliteStatement.h"', True),
    ("tests/model/PlantedTest.cpp", '#include "capture/ClipboardMonitor.h"', True),
    ("bench/PlantedBench.cpp", '#include "store/HistoryDatabase.h"', True),
    ("src/store/Planted.cpp", '#include "support/FakeScheduler.h"', True),
    ("src/model/Planted.cpp", '#include "../capture/ClipboardMonitor.h"', True),
    ("src/newfolder/Planted.cpp", '#include "model/Clip.h"', True),
    ("src/images/Planted.cpp", '#include "model/Clip.h"', True),
    ("src/images/Planted.cpp", '#include "app/ThumbnailService.h"', True),
    ("src/model/Planted.cpp", '#include "images/ImageDecoding.h"', True),
    # The UI floor's order: a UI cycle (the cards or the shelf reaching up) fails, as do the leaves and the theme
    # reaching sideways.
    ("src/cards/Planted.cpp", '#include "shelf/ShelfState.h"', True),
    ("src/shelf/strip/Planted.cpp", '#include "preview/PreviewBubble.h"', True),
    ("src/moodboard/Planted.cpp", '#include "shelf/ShelfState.h"', True),
    ("src/web/Planted.cpp", '#include "shelf/ShelfState.h"', True),
    ("src/shelf/Planted.cpp", '#include "settings/SettingsView.h"', True),
    ("src/preview/Planted.cpp", '#include "onboarding/OnboardingWindow.h"', True),
    ("src/theme/Planted.cpp", '#include "app/model/AppModel.h"', True),
    ("src/theme/Planted.cpp", '#include "rules/CodeDetector.h"', True),
    ("tests/cards/PlantedTest.cpp", '#include "shelf/ShelfState.h"', True),
    # The platform's implementations: none includes another's X11 code, and only the shell picks them.
    ("src/platform/freedesktop/Planted.cpp", '#include "platform/x11/X11Pasteboard.h"', True),
    ("src/platform/freedesktop/Planted.cpp", "#include <X11/Xlib.h>", True),
    ("src/platform/media/Planted.cpp", '#include "platform/freedesktop/DesktopEntries.h"', True),
    ("src/app/Planted.cpp", '#include "platform/ai/OllamaLanguageModel.h"', True),
    ("src/preview/Planted.cpp", '#include "platform/media/QtVideoPlayer.h"', True),
    # Allowed the same way: the check must not cry wolf.
    ("src/shelf/strip/Planted.cpp", '#include "moodboard/MoodboardEntry.h"', False),
    ("src/preview/Planted.cpp", '#include "shelf/header/ShelfHeader.h"', False),
    ("src/preview/Planted.cpp", '#include "web/PageMetadata.h"', False),
    ("src/onboarding/Planted.cpp", '#include "cards/CardView.h"', False),
    ("src/theme/Planted.cpp", '#include "model/Clip.h"', False),
    ("src/platform/x11/Planted.cpp", '#include "platform/freedesktop/DesktopEntries.h"', False),
    ("src/shell/ai/Planted.cpp", '#include "platform/ai/OllamaLanguageModel.h"', False),
    ("tests/preview/PlantedTest.cpp", '#include "platform/media/QtVideoPlayer.h"', False),
    ("src/app/Planted.cpp", '#include "store/HistoryStore.h"', False),
    ("src/cards/Planted.cpp", '#include "theme/BoardPalette.h"', False),
    ("src/store/Planted.cpp", '#include "images/PngScaler.h"', False),
    ("src/images/Planted.cpp", '#include "platform/PictureCheck.h"', False),
    ("src/shell/Planted.cpp", '#include "platform/x11/X11Pasteboard.h"', False),
    ("src/platform/x11/Planted.cpp", "#include <xcb/xfixes.h>", False),
    ("tests/store/PlantedTest.cpp", '#include "store/HistoryDatabase.h"', False),
    ("tests/capture/PlantedX11Test.cpp", '#include "platform/x11/X11Pasteboard.h"', False),
    ("tests/capture/PlantedX11Test.cpp", "#include <xcb/xcb.h>", False),
]


def run_check(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


def main():
    failures = []
    real = run_check(ROOT)
    if real.returncode != 0:
        failures.append(f"the real tree fails the check:\n{real.stdout}{real.stderr}")
    with tempfile.TemporaryDirectory(prefix="velmo-include-check.") as tmp:
        copy = pathlib.Path(tmp) / "tree"
        for top in ("src", "tests", "bench"):
            shutil.copytree(ROOT / top, copy / top, ignore=shutil.ignore_patterns("fixtures"))
        clean = run_check(copy)
        if clean.returncode != 0:
            failures.append(f"the unchanged copy fails the check:\n{clean.stdout}{clean.stderr}")
        for file, line, should_fail in CASES:
            planted = copy / file
            planted.parent.mkdir(parents=True, exist_ok=True)
            planted.write_text(f"// planted by the test of the include check\n{line}\n")
            try:
                result = run_check(copy)
            finally:
                planted.unlink()
            failed = result.returncode == 1 and f"{file}:2:" in result.stdout
            if should_fail and not failed:
                failures.append(f"{file}: {line} was not reported (exit {result.returncode}):\n{result.stdout}")
            if not should_fail and result.returncode != 0:
                failures.append(f"{file}: {line} was reported although it is allowed:\n{result.stdout}")
    for f in failures:
        print("FAIL:", f)
    print(f"{len(CASES) + 2 - len(failures)} of {len(CASES) + 2} include-check cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
