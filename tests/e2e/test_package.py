#!/usr/bin/env python3
"""The Debian package: built with CPack, unpacked into a temporary root, its desktop entries
valid, its icons and programs in place, and the installed grazer8 running to its prompt.

Usage: test_package.py BUILD_DIR
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from oracle import PROMPT
from session import XSession

BUILD = None


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="grazer-package-")
        subprocess.run(["cpack", "-G", "DEB", "-B", cls.out], cwd=BUILD, check=True,
                       stdout=subprocess.DEVNULL)
        debs = glob.glob(os.path.join(cls.out, "*.deb"))
        assert len(debs) == 1, debs
        cls.root = os.path.join(cls.out, "root")
        subprocess.run(["dpkg-deb", "-x", debs[0], cls.root], check=True)
        cls.fields = subprocess.run(["dpkg-deb", "-f", debs[0]], check=True, capture_output=True,
                                    text=True).stdout

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def test_contents(self):
        for path in ["usr/bin/grazer8", "usr/bin/grazer32",
                     "usr/share/applications/grazer8.desktop",
                     "usr/share/applications/grazer32.desktop",
                     "usr/share/icons/hicolor/64x64/apps/grazer.png",
                     "usr/share/icons/hicolor/128x128/apps/grazer.png",
                     "usr/share/icons/hicolor/256x256/apps/grazer.png"]:
            self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)
        with open(os.path.join(self.root, "usr/share/icons/hicolor/128x128/apps/grazer.png"),
                  "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertIn("libsdl2", self.fields, "the package depends on SDL2")

    def test_desktop_entries_are_valid(self):
        for entry in glob.glob(os.path.join(self.root, "usr/share/applications/*.desktop")):
            result = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                    text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout.strip(), "", result.stdout)

    def test_installed_program_reaches_its_prompt(self):
        session = XSession()
        try:
            game = session.launch(os.path.join(self.root, "usr/bin/grazer8"))
            self.assertEqual(game.title(), "grazer8")
            game.wait_text(1, 1, PROMPT, colour=game.colour["white"])
            game.close()
        finally:
            session.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BUILD = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
