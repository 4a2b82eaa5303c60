#!/usr/bin/env python3
"""The Debian package: built with CPack, clean under lintian, unpacked into a temporary root,
its desktop entries, AppStream metainfo and manual pages valid, its icons exactly what the
game's screen services draw, and the installed grazer8, started as its desktop entry says,
running to its prompt.

Usage: test_package.py BUILD_DIR
"""

import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from xml.etree import ElementTree

from PIL import Image

from oracle import PROMPT, disc_pixels
from session import XSession
from shot import centre, read_png_argb

BUILD = None
# The source tree, where ./play is.
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAMS = ["grazer8", "grazer32"]
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]  # the icon theme's and the desktops' sizes
PLAYER = 0xFF00FF00


def icon_path(root, size):
    return os.path.join(root, f"usr/share/icons/hicolor/{size}x{size}/apps/grazer.png")


def desktop_exec(entry):
    with open(entry) as f:
        return next(line.split("=", 1)[1].strip() for line in f if line.startswith("Exec="))


def tool_output(command):
    """(status, stdout and stderr together) of a checking tool."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="grazer-package-")
        subprocess.run(["cpack", "-G", "DEB", "-B", cls.out], cwd=BUILD, check=True,
                       stdout=subprocess.DEVNULL)
        debs = glob.glob(os.path.join(cls.out, "*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.root = os.path.join(cls.out, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        cls.fields = subprocess.run(["dpkg-deb", "-f", cls.deb], check=True, capture_output=True,
                                    text=True).stdout

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def in_root(self, path):
        return os.path.join(self.root, path)

    def test_contents(self):
        paths = [f"usr/games/{p}" for p in PROGRAMS]
        paths += [f"usr/share/applications/{p}.desktop" for p in PROGRAMS]
        paths += [f"usr/share/man/man6/{p}.6.gz" for p in PROGRAMS]
        paths += ["usr/share/metainfo/org.example.grazer.metainfo.xml",
                  "usr/share/doc/grazer/copyright", "usr/share/doc/grazer/changelog.gz"]
        for path in paths:
            self.assertTrue(os.path.isfile(self.in_root(path)), path)
        for program in PROGRAMS:
            self.assertTrue(os.access(self.in_root(f"usr/games/{program}"), os.X_OK), program)
        self.assertEqual(sorted(os.listdir(self.in_root("usr/share/icons/hicolor"))),
                         sorted(f"{s}x{s}" for s in ICON_SIZES))
        self.assertIn("libsdl2", self.fields, "the package depends on SDL2")

    def test_the_window_decorations_come_with_the_package_and_with_play(self):
        # SDL draws a Wayland window's title bar through libdecor's plugin, which libdecor only
        # recommends: the package depends on it, and ./play installs it.
        depends = next(line for line in self.fields.splitlines() if line.startswith("Depends:"))
        self.assertIn("libdecor-0-plugin-1-cairo", depends)
        with open(os.path.join(SOURCE, "play")) as play:
            installs = next(line for line in play if line.startswith("tools/ensure-packages"))
        self.assertIn("libdecor-0-plugin-1-cairo", installs.split())

    def test_changelog_and_metainfo_begin_with_this_version(self):
        version = next(line.split(": ", 1)[1] for line in self.fields.splitlines()
                       if line.startswith("Version: "))
        with gzip.open(self.in_root("usr/share/doc/grazer/changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith(f"grazer ({version}) "))
        component = ElementTree.parse(self.in_root(
            "usr/share/metainfo/org.example.grazer.metainfo.xml")).getroot()
        self.assertEqual(component.find("releases/release").get("version"), version)

    def test_lintian_finds_no_error_and_no_warning(self):
        # Informational tags are printed, not failed.
        status, output = tool_output(["lintian", "--display-info", "--fail-on",
                                      "error,warning", self.deb])
        print(f"\n{output}", flush=True)
        tags = [line for line in output.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(tags, [])
        self.assertEqual(status, 0, output)

    def test_desktop_entries_are_valid_and_start_the_installed_programs(self):
        for program in PROGRAMS:
            entry = self.in_root(f"usr/share/applications/{program}.desktop")
            status, output = tool_output(["desktop-file-validate", entry])
            self.assertEqual((status, output.strip()), (0, ""), entry)
            self.assertEqual(desktop_exec(entry), f"/usr/games/{program}")

    def test_metainfo_is_valid_and_names_what_is_installed(self):
        metainfo = self.in_root("usr/share/metainfo/org.example.grazer.metainfo.xml")
        status, output = tool_output(["appstreamcli", "validate", "--no-net", "--pedantic",
                                      metainfo])
        self.assertEqual(status, 0, output)
        self.assertEqual([line for line in output.splitlines() if line[:2] in ("E:", "W:")], [],
                         output)
        # The validator does not look for the desktop entries and programs it names; they are
        # those test_contents finds installed.
        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.findtext("id") + ".metainfo.xml", os.path.basename(metainfo))
        self.assertEqual([e.text for e in component.iter("launchable")],
                         [f"{p}.desktop" for p in PROGRAMS])
        self.assertEqual([e.text for e in component.iter("binary")], PROGRAMS)

    def test_manual_pages_have_no_warnings(self):
        for program in PROGRAMS:
            with gzip.open(self.in_root(f"usr/share/man/man6/{program}.6.gz")) as f:
                page = f.read()
            done = subprocess.run(["groff", "-man", "-ww", "-z"], input=page,
                                  capture_output=True)
            self.assertEqual((done.returncode, done.stderr.decode()), (0, ""), program)
            self.assertIn(f".TH {program.upper()} 6".encode(), page)

    def test_icons_are_what_the_screen_services_draw(self):
        # Each decodes to its directory's size, and the player's disc in it is exactly one of
        # the game's discs (the oracle's, drawn independently of the program).
        for size in ICON_SIZES:
            with Image.open(icon_path(self.root, size)) as image:
                self.assertEqual((image.format, image.mode, image.size),
                                 ("PNG", "RGBA", (size, size)))
            pixels, width, _ = read_png_argb(icon_path(self.root, size))
            player = {(i % width, i // width) for i, v in enumerate(pixels) if v == PLAYER}
            x, y = centre(player)
            radius = (max(p[0] for p in player) - min(p[0] for p in player)) // 2
            self.assertEqual(player, disc_pixels(x, y, radius), f"the player at {size}")
            self.assertEqual({v >> 24 for v in pixels}, {0, 0xFF}, "opaque or transparent")
        # Pixel for pixel through libpng, against the page the services draw now.
        check = [os.path.join(BUILD, "tools", "grazer_make_icon"), "--check"]
        for size in ICON_SIZES:
            check += [str(size), icon_path(self.root, size)]
        status, output = tool_output(check)
        self.assertEqual((status, output), (0, ""))

    def test_the_icon_check_sees_a_wrong_icon(self):
        changed = os.path.join(self.out, "changed.png")
        with Image.open(icon_path(self.root, 48)) as image:
            image.putpixel((24, 24), (0, 0xFF, 0, 0xFE))  # the player's centre, not quite opaque
            image.save(changed)
        tool = os.path.join(BUILD, "tools", "grazer_make_icon")
        for size, path, fault in [(64, icon_path(self.root, 128), "128 x 128 pixels, not 64"),
                                  (48, changed, "pixel (24, 24) is 0xFE00FF00")]:
            status, output = tool_output([tool, "--check", str(size), path])
            self.assertEqual(status, 1, output)
            self.assertIn(fault, output)

    def test_installed_program_reaches_its_prompt(self):
        entry = self.in_root("usr/share/applications/grazer8.desktop")
        session = XSession()
        try:
            game = session.launch(self.root + desktop_exec(entry))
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
