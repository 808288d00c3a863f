#!/usr/bin/env python3
"""Fails when a hand-written file includes a header that its library may not use.

Every library of the program has a top-level folder of its own. A folder may
include its own headers and those of the folders it builds on, directly or
through others (USES below: every edge is a link of the libraries, see each
folder's CMakeLists.txt); nothing else, and the folders' graph must have no
cycle. Both `#include "folder/..."` and `#include <folder/...>` are read, as
the source root is on every library's public include path; angle-bracket
includes of other folders (Qt, POCO, the standard library, the system) are
not our business. The local world (sim/) stands beside the program: it builds
on the protocol and the platform, and nothing of the program uses it. Tests,
tools, benchmarks and fuzz targets sit on top of everything.

Run from anywhere: `scripts/check-layers.py` checks the project's tree,
`scripts/check-layers.py --root DIR` another one laid out the same way.
"""
import argparse
import pathlib
import posixpath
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
    "services": ["http", "wire"],
    "automation": ["services", "transport"],
    "ui": ["platform"],
    "gui": ["ui", "automation"],
    "app": ["gui"],
    "sim": ["protocol", "platform"],
}
ON_TOP = ["tests", "tools", "bench", "fuzz"]

PROJECT_ROOT = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*("([^"]+)"|<([^>]+)>)', re.MULTILINE)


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


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path, default=PROJECT_ROOT,
                        help="the tree to check (default: this project's)")
    root = parser.parse_args(argv).root.resolve()
    may_include = {folder: reachable(folder) for folder in USES}
    problems = []
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root).as_posix()
        if path.suffix not in (".h", ".cpp"):
            continue
        source_folder = folder_of(relative)
        if source_folder is None or source_folder in ON_TOP:
            continue  # build trees, dot folders, and what sits on top
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            written, quoted, angled = match.groups()
            # A header belongs where its path ends up: "wire/../gui/x.h" is gui's.
            header_folder = folder_of(posixpath.normpath(quoted or angled))
            if angled is not None and header_folder is None:
                continue  # Qt, POCO, the standard library, the system
            if quoted is not None and header_folder is None and "/" not in quoted:
                continue  # a generated header or one beside its includer
            if header_folder not in may_include[source_folder]:
                line = text.count("\n", 0, match.start(1)) + 1
                problems.append(f"{relative}:{line}: {source_folder} may not include {written}")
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
