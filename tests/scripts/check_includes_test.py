#!/usr/bin/env python3
"""The include check on a scratch copy of the tree: the copy passes as it
is, and each line of the table, added to its file, makes it fail (or, for
the lines that name no higher room, leaves it passing)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-includes.py")

# file, line added at its top, whether the check must fail
CASES = [
    ("serial/comm.cpp", "#include <transfer/transfer_session.h>", True),
    ("serial/comm.cpp", '#include "../transfer/panel.h"', True),
    ("serial/comm.cpp", '#include "transfer/panel.h"', True),
    ("serial/comm.cpp", '#include "./../serial/../transfer/panel.h"', True),
    ("serial/comm.cpp", "#  include   <dialer/dialer_state.h>", True),
    ("platform/platform.h", '#include "../bench/transfer_bench.h"', True),
    ("core/startup.cpp", '#include "../main.cpp"', True),
    ("tests/serial/ring_and_flow_test.cpp", '#include "tests/transfer/transfer_fixture.h"', True),
    ("tests/serial/ring_and_flow_test.cpp", '#include "../transfer/transfer_fixture.h"', True),
    # Not above: system headers, the seam, the same room, the top room.
    ("serial/comm.cpp", "#include <string>", False),
    ("serial/comm.cpp", "#include <gtest/gtest.h>", False),
    ("serial/comm.cpp", '#include "../core/context.h"', False),
    ("serial/comm.cpp", '#include "rx_ring.h"', False),
    ("serial/comm.cpp", '#include "../platform/platform.h"', False),
    ("fuzz/fuzz_term.cpp", '#include "../dialer/dialer_state.h"', False),
    ("main.cpp", "#include <core/orn_main.h>", False),
    ("bench/bench_kermit.cpp", '#include "transfer_bench.h"', False),
]


def copy_tree(dest):
    """The sources and the map the check reads, without the build."""
    for dirpath, dirs, files in os.walk(ROOT):
        rel = os.path.relpath(dirpath, ROOT)
        if rel.split(os.sep)[0] in ("build", ".git") or rel.startswith("build"):
            dirs[:] = []
            continue
        for name in files:
            if name.endswith((".cpp", ".h")) or name == "architecture.md":
                os.makedirs(os.path.join(dest, rel), exist_ok=True)
                shutil.copy(os.path.join(dirpath, name), os.path.join(dest, rel, name))


def check(tree):
    return subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True)


class IncludeCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="orn-includes-")
        copy_tree(cls.scratch)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_the_tree_as_it_is_passes(self):
        r = check(self.scratch)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_each_added_include(self):
        for path, line, fails in CASES:
            with self.subTest(path=path, line=line):
                full = os.path.join(self.scratch, path)
                with open(full) as f:
                    original = f.read()
                try:
                    with open(full, "w") as f:
                        f.write(line + "\n" + original)
                    r = check(self.scratch)
                finally:
                    with open(full, "w") as f:
                        f.write(original)
                self.assertEqual(r.returncode, 1 if fails else 0, r.stdout + r.stderr)
                if fails:
                    self.assertIn(path + ": includes", r.stdout)


if __name__ == "__main__":
    unittest.main()
