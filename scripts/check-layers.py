#!/usr/bin/env python3
"""Fails when a hand-written file includes a header that its library may not use.

Every library of the program has a top-level folder of its own. A folder may
include its own headers and those of the folders it builds on, directly or
through others (USES below, which follows the libraries' link order); nothing
else, and the folders' graph must have no cycle. The local world (sim/) stands
beside the program: it builds on the protocol and the platform, and nothing of
the program uses it. Tests, tools, benchmarks and fuzz targets sit on top of
everything. Run from anywhere: `scripts/check-layers.py`.
"""
import pathlib
import re
import sys

# folder: the folders it builds on directly
USES = {
    "platform": [],
    "wire": [],
    "records": ["wire"],
    "protocol": ["records"],
    "http": ["platform"],
    "transport": ["http", "protocol"],
    "services": ["transport"],
    "automation": ["services"],
    "ui": ["platform"],
    "gui": ["ui", "automation"],
    "app": ["gui"],
    "sim": ["protocol", "platform"],
}
ON_TOP = ["tests", "tools", "bench", "fuzz"]

ROOT = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def reachable(folder, path=()):
    """The folders a folder may include, itself among them; fails on a cycle."""
    if folder in path:
        raise SystemExit("layers: the folders use each other: " + " -> ".join(path + (folder,)))
    found = {folder}
    for used in USES[folder]:
        found |= reachable(used, path + (folder,))
    return found


def folder_of(path):
    top = path.split("/", 1)[0]
    return top if top in USES or top in ON_TOP else None


def main():
    may_include = {folder: reachable(folder) for folder in USES}
    problems = []
    for path in sorted(ROOT.rglob("*")):
        relative = path.relative_to(ROOT).as_posix()
        if path.suffix not in (".h", ".cpp") or relative.startswith(("build/", ".")):
            continue
        source_folder = folder_of(relative)
        if source_folder is None or source_folder in ON_TOP:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            header = match.group(1)
            header_folder = folder_of(header)
            if header_folder is None and "/" not in header:
                continue  # a generated header or one beside its includer
            if header_folder not in may_include[source_folder]:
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
