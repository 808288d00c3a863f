#!/usr/bin/env python3
"""Fails when a hand-written file includes a header of a layer above its own.

The program's folders form layers, lowest first; a file may include headers of
its own layer and of the layers below it, never above. The local world (sim/)
stands beside the program: it may use the lowest layer only, and no layer may
use it. Tests, tools, benchmarks and fuzz targets sit on top of everything.
Run from anywhere: `scripts/check-layers.py`.
"""
import pathlib
import re
import sys

LAYERS = [
    ("base", ["platform", "protocol", "records"]),
    ("transport", ["transport"]),
    ("services", ["services"]),
    ("automation", ["automation"]),
    ("ui", ["platform/ui"]),
    ("program", ["app"]),
]
WORLD = "sim"
ON_TOP = ["tests", "tools", "bench", "fuzz"]

ROOT = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path):
    """The layer folder a project path belongs to (the longest that matches)."""
    folders = [f for _, fs in LAYERS for f in fs] + [WORLD] + ON_TOP
    matches = [f for f in folders if path == f or path.startswith(f + "/")]
    return max(matches, key=len) if matches else None


def rank(folder):
    for index, (_, folders) in enumerate(LAYERS):
        if folder in folders:
            return index
    return None


def allowed(source_folder, header_folder):
    if source_folder in ON_TOP or header_folder is None:
        return True
    if source_folder == WORLD:
        return header_folder == WORLD or rank(header_folder) == 0
    if header_folder == WORLD or header_folder in ON_TOP:
        return False
    return rank(header_folder) <= rank(source_folder)


def main():
    problems = []
    for path in sorted(ROOT.rglob("*")):
        relative = path.relative_to(ROOT).as_posix()
        if path.suffix not in (".h", ".cpp") or relative.startswith(("build/", ".")):
            continue
        source_folder = folder_of(relative)
        if source_folder is None:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            header = match.group(1)
            header_folder = folder_of(header)
            if not allowed(source_folder, header_folder):
                line = text.count("\n", 0, match.start()) + 1
                problems.append(f"{relative}:{line}: {source_folder} may not include {header}")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} include(s) against the layers; see the developers' guide.",
              file=sys.stderr)
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
