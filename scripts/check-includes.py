#!/usr/bin/env python3
"""Fails when a room includes a room above it.

The order is the one docs/architecture.md gives on its "Room order" line;
rooms joined by "|" share a level and may include each other.  The context
seam (core/context.h, core/commands.h and the session settings record,
config/settings.h, which the context holds) may be included from any room.
tests/ROOM/ is held to ROOM's level; a file in tests/support/ is looked
through, so a fixture cannot carry a higher room into a lower room's tests.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEAM = {"core/context.h", "core/commands.h", "config/settings.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room_levels():
    with open(os.path.join(ROOT, "docs", "architecture.md")) as f:
        m = re.search(r"^Room order \(low to high\):\s*(.+)$", f.read(), re.M)
    if not m:
        sys.exit("check-includes: no 'Room order (low to high):' line in docs/architecture.md")
    levels = {}
    for level, group in enumerate(m.group(1).split()):
        for room in group.strip("`").split("|"):
            levels[room] = level
    return levels


def includes(path):
    try:
        with open(os.path.join(ROOT, path), errors="replace") as f:
            return INCLUDE.findall(f.read())
    except OSError:
        return []


def reached(path, seen):
    """The project includes of `path`, looking through tests/support/."""
    for inc in includes(path):
        if inc in seen:
            continue
        seen.add(inc)
        yield inc
        if inc.startswith("tests/support/"):
            yield from reached(inc, seen)


def owner(path, levels):
    parts = path.split("/")
    if parts[0] == "tests" and len(parts) > 2:
        return parts[1] if parts[1] in levels else None
    return parts[0] if parts[0] in levels else None


def main():
    levels = room_levels()
    faults = []
    for dirpath, _, files in os.walk(ROOT):
        rel_dir = os.path.relpath(dirpath, ROOT)
        if rel_dir.split(os.sep)[0] in ("build", ".git") or rel_dir.startswith("build"):
            continue
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
            room = owner(path, levels)
            if room is None:
                continue
            for inc in reached(path, set()):
                target = inc.split("/")[0]
                if inc in SEAM or target not in levels:
                    continue
                if levels[target] > levels[room]:
                    faults.append(f"{path}: includes {inc} ({target} is above {room})")
    for f in sorted(faults):
        print(f)
    if faults:
        print(f"check-includes: {len(faults)} include(s) of a higher room", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
