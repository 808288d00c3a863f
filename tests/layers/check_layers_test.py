#!/usr/bin/env python3
"""scripts/check-layers.py on small trees of its own: which includes it lets
through, and how it reports the others."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"


def check(files):
    """Runs the check on a tree holding files ({path: lines}); its result."""
    with tempfile.TemporaryDirectory() as root:
        for name, lines in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("\n".join(lines) + "\n", encoding="utf-8")
        return subprocess.run([sys.executable, str(SCRIPT), "--root", root],
                              capture_output=True, text=True, timeout=60)


class CheckLayers(unittest.TestCase):
    def test_includes_that_point_down_pass(self):
        cases = {
            "beside its includer and outside the project": ("wire/package_buffer.cpp", [
                '#include "byte_order.h"',
                "#include <Poco/Foundation.h>",
                "#include <QWidget>",
                "#include <sys/stat.h>",
                "#include <gtest/gtest.h>",
                "#include <string>",
            ]),
            "its own folder": ("wire/qq_number.cpp", ['#include "wire/qq_number.h"']),
            "a path that climbs back into its own folder": ("wire/qq_number.cpp", [
                '#include "automation/../wire/qq_number.h"',
                "#include <gui/../wire/byte_order.h>",
            ]),
            "folders below, directly and through others": ("services/text_utils.cpp", [
                '#include "http/http_client.h"',
                "#include <wire/friend_entry.h>",
                '#include "platform/clock.h"',
            ]),
            "the session beside the services": ("automation/account_state.h", [
                '#include "transport/game_session.h"',
                "#include <records/fwd.h>",
                '#include "services/user_config.h"',
            ]),
            "a test takes anything": ("tests/gui/page_test.cpp", [
                "#include <gui/page_fetch.h>",
                '#include "app/global_objects.h"',
            ]),
            "build folders are not read": ("build/dev/records/all.h", ['#include "gui/x.h"']),
        }
        for name, (path, lines) in cases.items():
            with self.subTest(name):
                run = check({path: lines})
                self.assertEqual((run.returncode, run.stdout, run.stderr),
                                 (0, "layers: every include points down\n", ""))

    def test_each_include_against_the_layers_is_reported_as_written(self):
        run = check({
            "wire/record.cpp": [
                '#include "wire/record.h"',
                "",
                '#include "automation/action_id.h"',
            ],
            "wire/macros.cpp": ["  #  include <automation/action_id.h>"],
            "services/text_utils.cpp": [
                "#include <Poco/Random.h>",
                '#include "transport/game_session.h"',
                "#include <records/fwd.h>",
            ],
            "records/frame.cpp": [
                '#include "wire/../gui/x.h"',
                "#include <wire/../automation/y.h>",
            ],
            "sim/game_world.cpp": ["#include <tests/support/fake_clock.h>"],
            "ui/dialog.cpp": ['#include "ui/dialog.h"', '#include "gui/page_fetch.h"'],
        })
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, "")
        self.assertEqual(run.stderr.splitlines(), [
            "records/frame.cpp:1: records may not include \"wire/../gui/x.h\"",
            "records/frame.cpp:2: records may not include <wire/../automation/y.h>",
            "services/text_utils.cpp:2: services may not include \"transport/game_session.h\"",
            "services/text_utils.cpp:3: services may not include <records/fwd.h>",
            "sim/game_world.cpp:1: sim may not include <tests/support/fake_clock.h>",
            "ui/dialog.cpp:2: ui may not include \"gui/page_fetch.h\"",
            "wire/macros.cpp:1: wire may not include <automation/action_id.h>",
            "wire/record.cpp:3: wire may not include \"automation/action_id.h\"",
            "8 include(s) against the layers; see the developers' guide.",
        ])


if __name__ == "__main__":
    unittest.main()
