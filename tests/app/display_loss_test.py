#!/usr/bin/env python3
"""The program, logged in and at work on a display of its own, loses that
display: it ends without a signal, runs no exit handler, and what it wrote
stays; closed as a user closes it, it ends with 0 and runs them all.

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
STARTED = "开始扫描".encode("gb18030")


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

    def start_logged_in(self):
        """The program on a display of its own, 10001 logged in and its
        actions running on its worker: the display, the program, the
        account's log so far and config.xml."""
        self.start_world()
        display, number = self.start_display()
        environment = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb",
                           HOME=str(self.folder), XDG_CONFIG_HOME=str(self.folder / "config"))
        with open(self.folder / "program.log", "wb") as sink:
            program = self.start([PROGRAM], cwd=self.folder, env=environment,
                                 stdout=sink, stderr=subprocess.STDOUT)
        wait_until(lambda: STARTED in self.account_log() or program.poll() is not None,
                   START_BOUND, "10001 logged in and scanning")
        self.assertIsNone(program.poll(), self.output())
        config = (self.folder / "config.xml").read_bytes()
        self.assertIn(b'<user id="10001"', config)
        return display, program, self.account_log(), config

    def account_log(self):
        logs = self.folder / "logs"
        files = list(logs.glob("10001_*.log")) if logs.is_dir() else []
        return files[0].read_bytes() if files else b""

    def output(self):
        return (self.folder / "program.log").read_text(errors="replace")

    def status_of(self, program):
        try:
            return program.wait(END_BOUND)
        except subprocess.TimeoutExpired:
            self.fail(f"still running {END_BOUND} s after it was ended")

    def test_the_program_ends_without_a_signal_or_handler_and_keeps_what_it_wrote(self):
        display, program, written, config = self.start_logged_in()

        display.send_signal(signal.SIGTERM)
        display.wait()
        status = self.status_of(program)

        # Qt's own status for a lost display; a signal would be negative.
        self.assertEqual(status, 1, self.output())
        # Registered during play, after everything the program made at start.
        self.assertNotIn("exit handler ran", self.output())
        self.assertEqual((self.folder / "config.xml").read_bytes(), config)
        kept = self.account_log()
        self.assertTrue(kept.startswith(written))
        self.assertTrue(kept.endswith(b"\n"), kept[-80:])

    def test_closed_by_its_user_the_program_ends_with_0_and_runs_every_handler(self):
        _, program, _, _ = self.start_logged_in()

        (self.folder / "close").touch()
        status = self.status_of(program)

        self.assertEqual(status, 0, self.output())
        self.assertIn("exit handler ran", self.output())
        self.assertIn(b'<user id="10001"', (self.folder / "config.xml").read_bytes())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
