#!/usr/bin/env python3
"""Fails when a room includes a room above it.

The order is the one docs/architecture.md gives on its "Room order" line;
rooms joined by "|" share a level and may include each other.  The context
seam (core/context.h, core/commands.h and the session settings record,
config/settings.h, which the context holds) may be included from any room.
tests/ROOM/ is held to ROOM's level; a file in tests/support/ is looked
through, so a fixture cannot carry a higher room into a lower room's tests.
main.cpp, fuzz/ and bench/ are the top room: they may include every room,
and no room may include them.

Every include, "quoted" or <angled>, is first resolved to a file of the
repository the way the compiler finds it (a quoted one beside the file
that includes it, then from the top; an angled one from the top), with
"../" and "./" taken away, and judged by where that file lies.  What
resolves to no file of the repository is a system header.

  check-includes.py [ROOT]    (ROOT defaults to this repository)
"""
import os
import re
import sys

SEAM = {"core/context.h", "core/commands.h", "config/settings.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
TOP_ROOMS = ("fuzz", "bench")
TOP_FILES = ("main.cpp",)
SKIPPED = ("build", ".git")


def room_levels(root):
    with open(os.path.join(root, "docs", "architecture.md")) as f:
        m = re.search(r"^Room order \(low to high\):\s*(.+)$", f.read(), re.M)
    if not m:
        sys.exit("check-includes: no 'Room order (low to high):' line in docs/architecture.md")
    levels = {}
    for level, group in enumerate(m.group(1).split()):
        for room in group.strip("`").split("|"):
            levels[room] = level
    return levels


def in_repository(root, rel):
    """`rel` normalised, when it names a file of the repository, else None."""
    rel = os.path.normpath(rel).replace(os.sep, "/")
    if rel.startswith("../") or rel == ".." or os.path.isabs(rel):
        return None
    if rel.split("/")[0] in SKIPPED:
        return None
    return rel if os.path.isfile(os.path.join(root, rel)) else None


def includes(root, path):
    """The repository files `path` includes, each resolved and normalised."""
    try:
        with open(os.path.join(root, path), errors="replace") as f:
            text = f.read()
    except OSError:
        return []
    found = []
    for kind, name in INCLUDE.findall(text):
        tries = [name]
        if kind == '"':
            tries.insert(0, os.path.join(os.path.dirname(path), name))
        for t in tries:
            rel = in_repository(root, t)
            if rel:
                found.append((name, rel))
                break
    return found


def reached(root, path, seen):
    """The project includes of `path`, looking through tests/support/."""
    for name, inc in includes(root, path):
        if inc in seen:
            continue
        seen.add(inc)
        yield name, inc
        if inc.startswith("tests/support/"):
            yield from reached(root, inc, seen)


def owner(path, levels):
    """The room `path` belongs to, or None for a file no room holds."""
    parts = path.split("/")
    if path in TOP_FILES or parts[0] in TOP_ROOMS:
        return "top"
    if parts[0] == "tests" and len(parts) > 2:
        return parts[1] if parts[1] in levels else None
    return parts[0] if parts[0] in levels else None


def main():
    root = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    levels = room_levels(root)
    levels["top"] = max(levels.values()) + 1
    faults = []
    for dirpath, dirs, files in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir.split(os.sep)[0] in SKIPPED or rel_dir.startswith("build"):
            dirs[:] = []
            continue
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
            room = owner(path, levels)
            if room is None:
                continue
            for written, inc in reached(root, path, set()):
                target = owner(inc, levels)
                if inc in SEAM or target is None:
                    continue
                if levels[target] > levels[room]:
                    shown = inc if written == inc else f"{written} ({inc})"
                    faults.append(f"{path}: includes {shown}: {target} is above {room}")
    for f in sorted(faults):
        print(f)
    if faults:
        print(f"check-includes: {len(faults)} include(s) of a higher room", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
