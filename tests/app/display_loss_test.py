#!/usr/bin/env python3
"""The program, logged in and at work on a display of its own, loses that
display: it ends without a signal and what it wrote stays.

    display_loss_test.py LOGGED_IN_PROGRAM GAMESIM
"""
import os
import pathlib
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM, GAMESIM = (str(pathlib.Path(path).resolve()) for path in sys.argv[1:3])
# Bounds for a loaded machine; nothing here is timed.
START_BOUND = 120
END_BOUND = 30


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"not within {seconds} s: {what}")
        time.sleep(0.1)


class DisplayLoss(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.wait()

    def start(self, arguments, **options):
        process = subprocess.Popen(arguments, **options)
        self.processes.append(process)
        return process

    def start_world(self):
        """The local game world, kuvo.ini pointing at it."""
        output = self.folder / "gamesim.log"
        with open(output, "wb") as sink:
            world = self.start([GAMESIM, "--settings", str(self.folder / "kuvo.ini")],
                               stdout=sink, stderr=subprocess.STDOUT)
        wait_until(lambda: b"serving on" in output.read_bytes() or world.poll() is not None,
                   START_BOUND, "gamesim serving")
        self.assertIsNone(world.poll(), output.read_text(errors="replace"))

    def start_display(self):
        """A display of the test's own; its number."""
        reader, writer = os.pipe()
        display = self.start(["Xvfb", "-displayfd", str(writer), "-nolisten", "tcp"],
                             pass_fds=(writer,), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        os.close(writer)
        # The number comes before its newline, in a write of its own; the
        # server dies if the pipe closes between the two.
        told = b""
        deadline = time.monotonic() + START_BOUND
        while not told.endswith(b"\n"):
            ready, _, _ = select.select([reader], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(reader, 64) if ready else b""
            if not chunk:
                break
            told += chunk
        os.close(reader)
        number = told.decode().strip()
        self.assertTrue(number.isdigit(), "Xvfb gave no display")
        return display, number

    def test_the_program_ends_without_a_signal_and_keeps_what_it_wrote(self):
        self.start_world()
        display, number = self.start_display()
        environment = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb",
                           HOME=str(self.folder), XDG_CONFIG_HOME=str(self.folder / "config"))
        with open(self.folder / "program.log", "wb") as sink:
            program = self.start([PROGRAM], cwd=self.folder, env=environment,
                                 stdout=sink, stderr=subprocess.STDOUT)

        # Logged in, the account's actions running on its worker.
        logs = self.folder / "logs"
        started = "开始扫描".encode("gb18030")

        def account_log():
            files = list(logs.glob("10001_*.log")) if logs.is_dir() else []
            return files[0].read_bytes() if files else b""

        wait_until(lambda: started in account_log() or program.poll() is not None,
                   START_BOUND, "10001 logged in and scanning")
        self.assertIsNone(program.poll(), (self.folder / "program.log").read_text(errors="replace"))
        config = (self.folder / "config.xml").read_bytes()
        written = account_log()

        display.send_signal(signal.SIGTERM)
        display.wait()
        try:
            status = program.wait(END_BOUND)
        except subprocess.TimeoutExpired:
            self.fail(f"still running {END_BOUND} s after its display went")

        output = (self.folder / "program.log").read_text(errors="replace")
        # Qt's own status for a lost display; a signal would be negative.
        self.assertEqual(status, 1, output)
        self.assertEqual((self.folder / "config.xml").read_bytes(), config)
        self.assertIn(b'<user id="10001"', config)
        kept = account_log()
        self.assertTrue(kept.startswith(written))
        self.assertTrue(kept.endswith(b"\n"), kept[-80:])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
