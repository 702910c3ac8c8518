"""The layering checks on a small made-up tree: each fault they exist to catch,
and the clean tree they must pass."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_layering as cl  # noqa: E402

TABLE = """
level platform     plat_sys
level platform     plat_pix
level platform-ui  plat_wx
level platform-ui  plat_ui
level system       core
level system       pix_lo
level system       pix_hi
level system-ui    draw
never platform platform-ui reaches system system-ui
never platform system reaches platform-ui system-ui
never pix_lo pix_hi reaches platform-ui
folders cat engine tables api connection
owns plat_abi platform/abi
ignore test_*
"""

# name: (type, folder, links, sources)
CLEAN = {
    "plat_sys": ("STATIC_LIBRARY", "platform/sys", [], ["platform/sys/types.cpp"]),
    "plat_pix": ("STATIC_LIBRARY", "platform/pix", ["plat_sys", "Threads::Threads"], ["platform/pix/par.cpp"]),
    "plat_wx": ("INTERFACE_LIBRARY", "platform/ui", ["/usr/lib/libwx_gtk3u_core-3.2.so"], []),
    "plat_ui": ("STATIC_LIBRARY", "platform/ui", ["plat_sys", "plat_wx"], ["platform/ui/dc.cpp"]),
    "core": ("STATIC_LIBRARY", "core", ["plat_sys"], ["core/xml.cpp"]),
    "pix_lo": ("STATIC_LIBRARY", "pix/lo", ["core", "$<LINK_ONLY:plat_pix>"], ["pix/lo/dib.cpp"]),
    "pix_hi": ("STATIC_LIBRARY", "pix/hi", ["pix_lo"], ["pix/hi/blur.cpp"]),
    "draw": ("STATIC_LIBRARY", "pix/draw", ["pix_hi", "plat_ui"], ["pix/draw/scaled.cpp"]),
    "test_plugin": ("MODULE_LIBRARY", "tests", ["draw"], []),
    "pix_hi_tests": ("EXECUTABLE", "pix/hi/tests", ["pix_hi", "draw", "GTest::gtest"], ["pix/hi/tests/blur_test.cpp"]),
}

FILES = {
    "platform/sys/types.h": "",
    "platform/sys/types.cpp": '#include "platform/sys/types.h"\n',
    "platform/pix/par.h": '#include "platform/sys/types.h"\n',
    "platform/pix/par.cpp": '#include "platform/pix/par.h"\n',
    "platform/ui/dc.h": "#include <wx/dc.h>\n",
    "platform/ui/dc.cpp": '#include "platform/ui/dc.h"\n',
    "core/xml.h": "#include <string>\n",
    "core/xml.cpp": '#include "core/xml.h"\n#include "platform/sys/types.h"\n',
    "pix/lo/dib.h": '#include "core/xml.h"\n',
    "pix/lo/dib.cpp": '#include "pix/lo/dib.h"\n#include "platform/pix/par.h"\n',
    "pix/hi/blur.h": '#include "pix/lo/dib.h"\n',
    "pix/hi/blur_lines.h": "// header-only, in the folder of blur.cpp\n",
    "pix/hi/blur.cpp": '#include "pix/hi/blur.h"\n#include "blur_lines.h"\n',
    "pix/hi/tests/blur_test.cpp": '#include "pix/draw/scaled.h"\n#include <wx/app.h>\n',
    "pix/draw/scaled.h": '#include "pix/hi/blur.h"\n#include "platform/ui/dc.h"\n',
    "pix/draw/scaled.cpp": '#include "pix/draw/scaled.h"\n#include <wx/image.h>\n',
    "cat/engine/table.h": "",
    "cat/tables/asset.h": '#include "cat/engine/table.h"\n',
    "cat/api/query.h": '#include "cat/tables/asset.h"\n',
    "cat/connection/db.cpp": '#include "cat/api/query.h"\n#include "cat/engine/table.h"\n',
    "cat/tests/all_test.cpp": '#include "cat/connection/db.cpp"\n',
}


class Tree:
    """A tree of FILES (with changes) and the graph of CLEAN (with changes)."""

    def __init__(self, targets=None, files=None):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for path, text in {**FILES, **(files or {})}.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        lines = []
        for name, (kind, folder, links, sources) in {**CLEAN, **(targets or {})}.items():
            lines.append("target\t%s\t%s\t%s" % (name, kind, os.path.join(self.root, folder)))
            lines += ["link\t%s\t%s" % (name, item) for item in links]
            lines += ["source\t%s\t%s" % (name, os.path.join(self.root, s)) for s in sources]
        self.graph = cl.Graph.parse("\n".join(lines))

    def checker(self, table=TABLE):
        return cl.Checker(self.graph, cl.Table.parse(table), self.root)

    def close(self):
        self.dir.cleanup()


def faults(check, targets=None, files=None, table=TABLE):
    tree = Tree(targets, files)
    try:
        c = tree.checker(table)
        return check(c)
    finally:
        tree.close()


class TargetRules(unittest.TestCase):
    def test_clean_tree_passes(self):
        self.assertEqual(faults(lambda c: c.check_targets()), [])

    def test_each_broken_rule_is_reported(self):
        cases = [
            ("lower library declares a higher one",
             {"core": ("STATIC_LIBRARY", "core", ["plat_sys", "pix_lo"], ["core/xml.cpp"])},
             "core declares pix_lo, a higher library"),
            ("a platform library on the system's code",
             {"plat_pix": ("STATIC_LIBRARY", "platform/pix", ["plat_sys", "core"], ["platform/pix/par.cpp"])},
             "plat_pix reaches core"),
            ("a pixel library reaching the toolkit through a library it declares",
             {"pix_lo": ("STATIC_LIBRARY", "pix/lo", ["core", "plat_ui"], ["pix/lo/dib.cpp"])},
             "pix_lo reaches plat_ui"),
            ("the toolkit's libraries linked directly, by path",
             {"pix_hi": ("STATIC_LIBRARY", "pix/hi", ["pix_lo", "/usr/lib/libwx_baseu-3.2.so"], [])},
             "pix_hi reaches the toolkit's libraries"),
            ("the toolkit's libraries linked directly, as the toolkit's configuration names them",
             {"core": ("STATIC_LIBRARY", "core", ["plat_sys", "-pthread", "-lwx_gtk3u_core-3.2"], [])},
             "core reaches the toolkit's libraries"),
            ("a library without a level",
             {"newlib": ("STATIC_LIBRARY", "new", [], [])},
             "newlib (new) has no level in the layer table"),
        ]
        for name, targets, expected in cases:
            with self.subTest(name):
                got = faults(lambda c: c.check_targets(), targets=targets)
                self.assertTrue(any(expected in f for f in got), got)

    def test_peer_dependency_named(self):
        table = TABLE.replace("level system       pix_hi\n", "").replace("pix_lo\n", "pix_lo pix_hi\n", 1)
        got = faults(lambda c: c.check_targets(), table=table)
        self.assertIn("pix_hi declares pix_lo, a peer", got)

    def test_executables_and_ignored_libraries_may_use_anything(self):
        got = faults(lambda c: c.check_targets(),
                     targets={"tolvex": ("EXECUTABLE", "app", ["draw", "plat_ui"], []),
                              "test_other": ("MODULE_LIBRARY", "tests", ["draw"], [])})
        self.assertEqual(got, [])


class IncludeRules(unittest.TestCase):
    def test_clean_tree_passes(self):
        self.assertEqual(faults(lambda c: c.check_includes()), [])

    def test_each_broken_rule_is_reported(self):
        cases = [
            ("a header of a library not depended on",
             {"core/xml.cpp": '#include "pix/lo/dib.h"\n'},
             "core/xml.cpp (core) includes pix/lo/dib.h of pix_lo, which core does not depend on"),
            ("a header-only file of a library not depended on",
             {"pix/lo/dib.cpp": '#include "pix/hi/blur_lines.h"\n'},
             "includes pix/hi/blur_lines.h of pix_hi"),
            ("the toolkit's headers without linking it",
             {"pix/hi/blur.h": "#include <wx/bitmap.h>\n"},
             "pix/hi/blur.h (pix_hi) includes <wx/bitmap.h> but does not link the toolkit"),
            ("a header of a folder a library owns",
             {"platform/abi/records.h": "", "core/xml.h": '#include "platform/abi/records.h"\n'},
             None),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                targets = {"plat_abi": ("INTERFACE_LIBRARY", "platform", ["plat_sys"], [])}
                table = TABLE.replace("level platform     plat_pix\n", "level platform     plat_pix plat_abi\n")
                got = faults(lambda c: c.check_includes(), targets=targets, files=files, table=table)
                if expected is None:
                    self.assertTrue(any("plat_abi, which core does not depend on" in f for f in got), got)
                else:
                    self.assertTrue(any(expected in f for f in got), got)


class FolderRules(unittest.TestCase):
    def test_one_way_folders_pass(self):
        self.assertEqual(faults(lambda c: c.check_folders("cat")), [])

    def test_includes_up_the_order_are_reported(self):
        cases = [
            ("engine includes tables", {"cat/engine/table.cpp": '#include "cat/tables/asset.h"\n'},
             "cat/engine/table.cpp includes cat/tables/asset.h: cat/tables is above cat/engine"),
            ("tables include the interfaces", {"cat/tables/asset.h": '#include "cat/api/query.h"\n'},
             "cat/tables/asset.h includes cat/api/query.h: cat/api is above cat/tables"),
            ("an include relative to the file", {"cat/api/query.h": '#include "../connection/db.cpp"\n'},
             "cat/api/query.h includes ../connection/db.cpp: cat/connection is above cat/api"),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, faults(lambda c: c.check_folders("cat"), files=files))


class TableErrors(unittest.TestCase):
    def test_malformed_entries_are_refused(self):
        for text in ["level gui core", "level system core\nlevel system core",
                     "never system", "never nosuch reaches system", "folders cat engine", "colour core"]:
            with self.subTest(text):
                with self.assertRaises(cl.TableError):
                    cl.Table.parse(text)


if __name__ == "__main__":
    unittest.main()
