#!/usr/bin/env python3
"""The window's X error handling, driven by x_errors_probe in a real X server: an error about a
window that is gone passes without a word, any other is reported and ends the process with
status 1, as Xlib's own handler does.

Usage: test_x_errors.py PATH/TO/x_errors_probe [unittest options]
"""

import subprocess

import case
from session import XSession


class XErrorsTest(case.GameTestCase):
    session_class = XSession

    def probe(self, what):
        env = {**self.session.env(), "SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy"}
        return subprocess.run([case.PROGRAM, what], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=20)

    def test_errors_about_a_window_that_is_gone_pass_without_a_word(self):
        done = self.probe("window")
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"lived on\n", b""))

    def test_any_other_error_is_reported_and_ends_the_process(self):
        done = self.probe("atom")
        printed = done.stderr.decode(errors="replace")
        self.assertEqual(done.returncode, 1, printed)
        self.assertEqual(done.stdout, b"")
        self.assertTrue(printed.startswith("X Error of failed request:  BadAtom"), printed)


if __name__ == "__main__":
    case.main()
