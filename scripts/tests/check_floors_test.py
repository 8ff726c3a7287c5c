"""The floor check on small trees: each rule found where it is broken, and
nothing found where it holds."""

import contextlib
import io
import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_floors  # noqa: E402


class FloorCheckTest(unittest.TestCase):
    def tree(self, files):
        d = tempfile.TemporaryDirectory()
        self.addCleanup(d.cleanup)
        for path, text in files.items():
            full = os.path.join(d.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return d.name

    def faults(self, files):
        return check_floors.check(self.tree(files))[1]

    def test_a_house_on_its_floors_passes(self):
        self.assertEqual(self.faults({
            "engine/base/text.h": "#pragma once\n",
            "engine/dict/lexicon.h": '#include "base/text.h"\n#include <vector>\n#include "missing.h"\n',
            "engine/dict/lexicon.cpp": '#include "dict/lexicon.h"\n',
            "engine/dict/tests/lexicon_test.cpp": '#include "dict/lexicon.h"\n#include "test_support/tiny.h"\n',
            "engine/test_support/tiny.h": '#include "dict/lexicon.h"\n',
            "engine/ffi/include/vorn_engine.h": "\n",
            "app/platform/geometry.h": "\n",
            "app/ui/view.h": '#include "platform/geometry.h"\n',
            "app/bridge/bridge.cpp": '#include "vorn_engine.h"\n#include "ui/view.h"\n',
            "app/bridge/tests/bridge_test.cpp": '#include "base/temp_dir.h"\n',
            "engine/base/temp_dir.h": "\n",
            "app/main.cpp": '#include "bridge/bridge.h"\n',
            "app/bridge/bridge.h": "\n",
            "tools/dev/probe/main.cpp": '#include "core/anything.h"\n',
        }), [])

    def test_each_kind_of_climb_is_found(self):
        cases = [
            ({"engine/base/a.cpp": '#include "dict/b.h"\n', "engine/dict/b.h": "\n"}, "climbs from the base floor up to dict"),
            ({"engine/dict/tests/t.cpp": '#include "core/s.h"\n', "engine/core/s.h": "\n"}, "climbs from the dict floor up to core"),
            ({"app/ui/a.cpp": '#include "settings/b.h"\n', "app/settings/b.h": "\n"}, "climbs from the ui floor up to settings"),
            ({"app/preferences/a.h": '#include "input/b.h"\n', "app/input/b.h": "\n"}, "climbs from the preferences floor up to input"),
            ({"app/bridge/a.cpp": '#include "core/session.h"\n', "engine/core/session.h": "\n"}, "reaches into the engine"),
            ({"app/bridge/a.cpp": '#include "base/temp_dir.h"\n', "engine/base/temp_dir.h": "\n"}, "reaches into the engine"),
            ({"engine/core/a.cpp": '#include "test_support/tiny.h"\n', "engine/test_support/tiny.h": "\n"}, "reaches the tests' helpers"),
        ]
        for files, expected in cases:
            with self.subTest(expected=expected, files=sorted(files)):
                faults = self.faults(files)
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(expected, faults[0])

    def test_a_cycle_between_modules_is_found_with_its_includes(self):
        faults = self.faults({
            "app/ui/draw.h": "\n",
            "app/ui/draw.cpp": '#include "ui/draw.h"\n#include "ui/symbols.h"\n',
            "app/ui/symbols.h": "\n",
            "app/ui/symbols.cpp": '#include "ui/layout.h"\n',
            "app/ui/layout.h": '#include "ui/draw.h"\n',
        })
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("modules depend on each other: app/ui/draw, app/ui/layout, app/ui/symbols", faults[0])
        self.assertIn("app/ui/symbols.cpp:1", faults[0])

    def test_a_cycle_between_folders_is_found(self):
        faults = self.faults({
            "app/platform/a.h": '#include "platform/gtk/b.h"\n',
            "app/platform/gtk/b.h": "\n",
            "app/platform/gtk/c.h": '#include "platform/d.h"\n',
            "app/platform/d.h": "\n",
        })
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("folders depend on each other: app/platform, app/platform/gtk", faults[0])

    def test_a_module_or_python_file_over_the_limit_fails_the_check_by_name(self):
        limit = check_floors.MAX_LINES
        lines = lambda n: "// a line\n" * n  # noqa: E731
        root = self.tree({
            "engine/core/big.h": lines(limit // 2),
            "engine/core/big.cpp": lines(limit // 2 + 1),  # together one over
            "engine/core/fits.h": lines(limit // 2),
            "engine/core/fits.cpp": lines(limit // 2),  # together just at the limit
            "engine/core/alone.h": lines(limit),
            "engine/core/tests/big_test.cpp": lines(limit + 1),  # tests aside
            "app/test_support/fixture.h": lines(limit + 1),
            "data/tool.py": "#\n" * (limit + 1),
            "data/small.py": "#\n" * limit,
            "build/gcc/generated.py": "#\n" * (limit + 1),  # a build tree holds no sources
        })
        faults = check_floors.check(root)[1]
        self.assertEqual(len(faults), 2, faults)
        self.assertIn("data/tool.py has 801 lines (tool.py 801), over the 800", faults[0])
        self.assertIn("engine/core/big has 801 lines (big.cpp 401 + big.h 400), over the 800", faults[1])
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            self.assertEqual(check_floors.main(["check_floors.py", root]), 1)
        self.assertIn("engine/core/big has 801 lines", out.getvalue())

    def test_an_exception_holds_only_while_its_file_is_over_the_limit(self):
        limit = check_floors.MAX_LINES
        with mock.patch.dict(check_floors.SIZE_EXCEPTIONS, {"data/big.py": "generated", "app/ui/was_big": "old"},
                             clear=True):
            faults = self.faults({
                "data/big.py": "#\n" * (limit + 1),
                "app/ui/was_big.cpp": "#\n" * 10,
            })
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("app/ui/was_big has 10 lines, within the 800, but is still named as an exception (old)",
                      faults[0])


if __name__ == "__main__":
    unittest.main()
