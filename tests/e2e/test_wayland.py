#!/usr/bin/env python3
"""The behaviour cases on native Wayland: grazer8 and grazer32 in a headless sway (60 Hz
output), driven and read back through wayvnc (wayland.py, rfb.py). The play-through, the
editing keys, Alt+Enter and its bursts, AltGr, keys held across focus, the focusing click, the
pointer over a bar; the picture at the output's own pixels at scales 1 and 2, windowed and full
screen; the window's app_id against the installed desktop entry. After every input the picture
must change within a few seconds, so a window that stops drawing fails.

Usage: test_wayland.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import array
import os
import shutil
import struct
import subprocess
import tempfile
import time

import case
import moves
import rfb
from oracle import (CONTINUE, DEATH, FONT, HEIGHT, PROMPT, START_SCREEN, WIDTH, blast_rings,
                    disc_pixels, mega_chow)
from session import GameLost
from shot import Shot, centre
from test_desktop import WindowShot, corner_remnant, ideal_box, near
from wayland import WaylandSession
from x11 import E2EFailure, wait_until

RIGHT_ALT, Q = rfb.RAW_CODES["Alt_R"], 0x10  # PC codes (E0-prefixed keys with the top bit set)

# Cases of the X suites that cannot exist here, and why.
NOT_ON_WAYLAND = {
    "the window's icon": "X only: SDL_SetWindowIcon is ignored on Wayland; the compositor takes "
                         "the icon from the desktop entry named by the app_id (checked instead)",
    "the compositor-bypass property": "X only: _NET_WM_BYPASS_COMPOSITOR is an X window "
                                      "property; a Wayland window has none",
    "pointer warping": "X only: Wayland lets no client move the pointer",
}


def fit_area(width, height):
    """The drawing area in an output of this many pixels, as the program places it."""
    unit = min(width // 4, height // 3)
    w, h = 4 * unit, 3 * unit
    return (width - w) // 2, (height - h) // 2, w, h


def text_page(row, text, colour):
    """The page of a screen that holds one line of text and nothing else, from the font."""
    px = array.array("I", bytes(4 * WIDTH * HEIGHT))
    for i, ch in enumerate(text):
        glyph = FONT[ord(ch)]
        for y in range(8):
            for x in range(8):
                if glyph[y] & (0x80 >> x):
                    px[(8 * (row - 1) + y) * WIDTH + 8 * i + x] = colour
    return Shot(px, 0.0)


def settled(read, quiet=1.0, timeout=10.0):
    """What read() gives once it has not changed for `quiet` seconds."""
    last, since = None, time.monotonic()
    deadline = since + timeout
    while time.monotonic() < deadline:
        value = read()
        if value != last:
            last, since = value, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return value
        time.sleep(0.02)
    raise E2EFailure(f"still changing after {timeout} s: {last}")


class SwayTestCase(case.GameTestCase):
    """One headless sway per test class."""

    layout, screen, scale = "us", (1024, 768), 1

    @classmethod
    def setUpClass(cls):
        cls.session = WaylandSession(cls.layout, cls.screen, cls.scale)

    def launch(self, program=None, session=None, **kwargs):
        game = (session or self.session).launch(program or case.PROGRAM,
                                                checks_way_in=self.first_game, **kwargs)
        self.games.append(game)
        return game

    def window(self, game):
        """The whole window at the output's pixels."""
        w, h, px = game.window_shot()
        game.last = WindowShot(px, w, h, time.monotonic())
        return game.last

    def wait_window(self, game, check, what, timeout=5.0, describe=None):
        return game.wait_for(check, what, timeout, describe=describe,
                             grab=lambda: self.window(game))


class PlayTest(SwayTestCase):
    def test_prompt_start_screen_play_close_and_escape(self):
        game = self.launch()
        white = game.colour["white"]
        self.assertEqual(game.app_id(), os.path.basename(case.PROGRAM))
        self.assertEqual(game.size(), (640, 480))
        shot = game.wait_text(1, 1, PROMPT, colour=white, timeout=10)
        self.assertEqual(shot.text(2).strip(), "", "nothing but the prompt is shown")
        game.type("1")
        game.wait_text(1, 1, PROMPT + "1", colour=white)

        game.keydown("Return")
        try:
            game.stays(lambda s: s.text(1, 1, len(PROMPT) + 1) == PROMPT + "1",
                       "the prompt row while Enter is held", duration=0.4)
        finally:
            game.keyup("Return")
        shot = game.wait_text(1, 1, START_SCREEN, colour=white)
        self.assertEqual(shot.text(1, len(START_SCREEN) + 1).strip(), "")
        self.assertEqual(shot.text(2).strip(), "", "the start screen is one line")

        game.move(320, 240)
        game.key("space")
        game.wait_text(1, 52, "Peta-blast")
        game.wait_for(mega_chow, "the MegaChow line on row 1")
        for x, y in [(200, 300), (150, 400), (520, 120), (30, 450)]:
            game.move(x, y)
            game.wait_player(x, y)

        # The compositor's close request is ignored: the window stays and the game goes on.
        game.close_control()
        game.close_control()
        game.stays(lambda s: game.window_exists() and s.text(1, 52, 10) == "Peta-blast",
                   "the game window with its HUD after the close requests", duration=0.5)
        game.move(320, 240)
        game.wait_player(320, 240, "the player's disc after the close requests")

        game.key("Escape")
        self.assertEqual(game.wait_exit(5), 0)
        wait_until(lambda: game.view() is None, 5, "the window to go")

    @case.replay_if_lost
    def test_blast_rings_after_a_left_click(self):
        game = self.launch()
        game.start_play("1", at=(320, 240))
        mega = lambda s: (mega_chow(s) or (0,))[0]  # noqa: E731
        moves.graze(game, lambda s: mega(s) > 60, "more than 60 MegaChow")
        x, y = moves.safe_spot(moves.enemies(game, game.grab()), box=(125, 150, 515, 355))
        game.move(x, y)
        game.wait_player(x, y, "the player's disc at the blast point")
        if mega(game.last) <= 50:
            raise GameLost("bites took MegaChow below the blast's cost")
        seen = {"error": "no grab yet"}

        def rings(shot):
            count, seen["error"] = blast_rings(shot, self.depth, x, y)
            return count

        game.button_down()
        try:
            first, _ = game.wait_for(rings, f"the blast rings around ({x}, {y})", timeout=1,
                                     describe=lambda s: seen["error"])
        finally:
            game.button_up()
        self.assertTrue(first.shows(2, 52, "CHARGING", game.colour["charging"]),
                        "CHARGING beside the first rings\n" + first.summary())

    def test_level_screen_continues_on_a_key(self):
        def graze_through():
            game = self.launch()
            game.start_play("1")
            moves.graze(game, lambda s: s.text(1, 1, 17) == "Level 1 Finished!",
                        "level 1 to finish", timeout=30)
            return game

        game = self.in_fresh_games(graze_through)
        game.wait_text(2, 1, CONTINUE + " 2")
        game.stays(lambda s: s.text(1, 1, 17) == "Level 1 Finished!",
                   "the level-finished screen while no key is pressed", duration=0.3)
        game.key("space")

        def level_2(s):
            line = mega_chow(s)
            return line if line and line[1] != 75 else None

        _, (_, target) = game.wait_for(level_2, "the HUD of level 2")
        self.assertEqual(target, 175, "the target of level 2 at difficulty 1")

    def test_lost_game_shows_the_death_message_and_a_key_ends_it(self):
        game = self.launch()
        game.start_play("20", at=(320, 240), wait_for_hud=False)
        shot = game.wait_text(1, 1, DEATH, timeout=10)
        self.assertEqual(shot.text(2).strip(), "", "row 2 of the game-over screen")
        game.click(320, 240)
        game.stays(lambda s: s.text(1, 1, len(DEATH)) == DEATH and game.alive(),
                   "the game-over screen after a mouse click", duration=0.3)
        game.key("space")
        self.assertEqual(game.wait_exit(5), 0)

    def test_editing_keys_at_the_prompt(self):
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        steps = [("15", PROMPT + "15"), ("Left", None), ("2", PROMPT + "125"),
                 ("Home", None), ("9", PROMPT + "9125"), ("End", None),
                 ("BackSpace", PROMPT + "912"), ("Left", None), ("Delete", PROMPT + "91"),
                 ("Right", None), ("Escape", PROMPT), ("1.5", PROMPT + "1.5")]
        for keys, line in steps:
            if len(keys) > 1 and not keys[0].isdigit():
                game.key(keys)
            else:
                game.type(keys)
            if line is not None:
                shot = game.wait_text(1, 1, line)
                self.assertEqual(shot.text(1, len(line) + 1).strip(), "",
                                 f"nothing after {line!r}")
        game.key("Return")
        game.wait_text(1, 1, START_SCREEN)


class KeyboardTest(SwayTestCase):
    def full_screen_state(self, game, full):
        size = (self.screen[0] // self.scale, self.screen[1] // self.scale) if full else (640, 480)
        state = settled(lambda: (game.fullscreen(), game.size()))
        self.assertEqual(state, (full, size), f"full screen {full}")

    def test_alt_enter_switches_full_screen_both_ways_and_types_nothing(self):
        game = self.launch()
        prompt = game.wait_text(1, 1, PROMPT, timeout=10)
        for is_full, size in ((True, self.screen), (False, (640, 480))):
            rect = fit_area(*size)
            game.chord("Alt_L", "Return")
            self.wait_window(game, lambda s: game.fullscreen() == is_full and
                             (s.width, s.height) == size and s.shows(prompt, rect),
                             f"the prompt in {rect}, full screen {is_full}",
                             describe=lambda s: f"{s.width}x{s.height}: "
                                                f"{s.fault(prompt, rect) or 'bars not black'}")
        game.type("1")
        game.wait_text(1, 1, PROMPT + "1")
        self.assertEqual(game.last.text(1, len(PROMPT) + 2).strip(), "", "Alt+Enter typed nothing")

    def test_burst_of_alt_enter_keeps_the_prompt_and_its_text(self):
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        game.type("7")
        shown = PROMPT + "7"
        game.wait_text(1, 1, shown)
        for presses, full in ((50, False), (51, True), (1, False), (49, True), (1, False)):
            game.burst(["Alt_L", "Return"], presses)
            self.full_screen_state(game, full)
            if not full:
                shot = game.wait_text(1, 1, shown)
                self.assertEqual(shot.text(1, len(shown) + 1).strip(), "",
                                 f"nothing typed after {presses} Alt+Enter")
                self.assertEqual(shot.text(2).strip(), "", "the line has not ended")
        game.type("2")
        game.wait_text(1, 1, shown + "2")
        game.key("Return")
        game.wait_text(1, 1, START_SCREEN)

    def test_right_alt_is_altgr_where_the_layout_has_it_and_alt_elsewhere(self):
        # German AltGr+Q types '@'; on a US keyboard Right Alt+Q is Alt+Q, which the line
        # editor ignores. Right Alt alone passes the start screen. wayvnc's keyboard and sway
        # must agree on the layout, so each layout has a session of its own.
        for layout, typed in (("de", "@"), ("us", "")):
            session = WaylandSession(layout, self.screen, self.scale)
            self.addCleanup(session.close)
            game = self.launch(session=session)
            game.wait_text(1, 1, PROMPT, timeout=10)
            for code, down in ((RIGHT_ALT, True), (Q, True), (Q, False), (RIGHT_ALT, False)):
                game.raw_key(code, down)
                time.sleep(0.05)
            game.type("5")
            game.raw_key(Q, True)
            time.sleep(0.05)
            game.raw_key(Q, False)
            line = PROMPT + typed + "5q"
            shot = game.wait_text(1, 1, line)
            self.assertEqual(shot.text(1, len(line) + 1).strip(), "", f"{layout}: nothing else")
            game.key("Return")
            game.wait_text(1, 1, START_SCREEN)
            game.move(320, 240)
            game.key("Alt_R")  # by its raw code, as RIGHT_ALT above
            game.wait_text(1, 52, "Peta-blast")
            game.close()

    def test_keys_held_from_elsewhere_stay_unseen_until_pressed_again(self):
        game = self.launch()
        game.enter_difficulty("1")
        for keys in (["Alt_L"], ["a"], ["Shift_L", "Control_L"], ["Escape"]):
            self.session.focus_elsewhere()
            for key in keys:
                game.keydown(key)
            try:
                self.session.focus_back(game)
                game.stays(lambda s: s.text(1, 1, len(START_SCREEN)) == START_SCREEN,
                           f"the start screen with {'+'.join(keys)} held from elsewhere", 0.6)
            finally:
                for key in reversed(keys):
                    game.keyup(key)
            game.stays(lambda s: s.text(1, 1, len(START_SCREEN)) == START_SCREEN,
                       f"the start screen once {'+'.join(keys)} is let go", 0.2)
        self.assertTrue(game.alive(), "Escape held from elsewhere ended nothing")
        game.move(320, 240)
        game.key("Alt_L")  # pressed here: a key like any other
        game.wait_text(1, 52, "Peta-blast")

    def test_first_click_on_the_window_without_focus_starts_play(self):
        for attempt in range(3):
            game = self.launch()
            game.enter_difficulty("1")
            self.session.focus_elsewhere()
            time.sleep(0.4)  # the game has heard of the focus leaving
            game.stays(lambda s: s.text(1, 1, len(START_SCREEN)) == START_SCREEN,
                       "the start screen while another workspace has the focus", 0.2)
            game.click(320 + 40 * attempt, 240)
            game.wait_text(1, 52, "Peta-blast", timeout=3)
            self.assertTrue(game.view()["focused"], "the click gave the window the focus")
            game.close()


class BarTest(SwayTestCase):
    def test_pointer_over_a_bar_reads_outside_and_shows(self):
        # sway draws the pointer into the output's pictures, so it is seen over the bar and not
        # over the drawing area, where the game hides it.
        game = self.launch()
        game.enter_difficulty("1")
        self.session.command(f"[con_id={game.con_id}] resize set 1000 482")
        rect = fit_area(1000, 482)
        self.assertEqual(rect, (180, 1, 640, 480))
        page = text_page(1, START_SCREEN, game.colour["white"])
        self.wait_window(game, lambda s: (s.width, s.height) == (1000, 482) and s.shows(page, rect),
                         f"the start screen in {rect} of a 1000 x 482 window")
        game.key("space")
        self.wait_window(game, lambda s: s.area(rect) and s.area(rect).text(1, 52, 10) ==
                         "Peta-blast", "the HUD")
        player = game.colour["player"]
        for point, disc in (((50, 250), None), ((280, 201), (100, 200)), ((950, 400), None),
                            ((180, 100), (0, 99)), ((819, 480), (639, 479))):
            game.point(*point)

            def shows(s):
                area = s.area(rect)
                if area is None:
                    return None
                if area.top_line() == DEATH:
                    raise GameLost("the enemies ended the game")
                want = corner_remnant() if disc is None else disc_pixels(*disc, 10)
                if area.pixels_of(player) != want:
                    return None
                # The bars black but for the pointer, which shows over a bar only.
                bars = [(x, y) for y in range(s.height) for x in (*range(rect[0]),
                                                                  *range(rect[0] + rect[2],
                                                                         s.width))
                        if s.px[y * s.width + x] != 0]
                if disc is None:
                    px, py = point
                    return bars and all(px - 2 <= x <= px + 32 and py - 2 <= y <= py + 32
                                        for x, y in bars)
                return not bars

            self.wait_window(game, shows, f"the disc at {disc or '(-1, -1)'} and the pointer "
                             f"{'hidden' if disc else 'shown'} at window point {point}",
                             describe=lambda s: f"green at {s.green_box()}")


class ScaleTest(SwayTestCase):
    """At the output's own pixels: the start screen pixel for pixel against the sharp rule at
    device resolution, windowed (whole and between multiples) and full screen, and the disc
    under the pointer in each."""

    screen = (1920, 1080)

    CASES = [("window", (640, 480)), ("window", (700, 500)), ("window", (900, 400)),
             ("full screen", None)]

    def show_as(self, game, size):
        """The window at `size` logical points, or full screen for None; returns its size in
        the output's pixels once sway and the program agree on it."""
        s = self.scale
        logical = (self.screen[0] // s, self.screen[1] // s)
        if size:
            self.session.command(f"[con_id={game.con_id}] resize set {size[0]} {size[1]}")
        else:
            game.chord("Alt_L", "Return")
        want = (size is None, size or logical)
        self.assertEqual(settled(lambda: (game.fullscreen(), game.size()), quiet=0.5), want)
        return want[1][0] * s, want[1][1] * s

    @staticmethod
    def enemies(game, win, step=97):
        """Some of the window pixels in the enemies' colours, as (x, y)."""
        raw = win.px.tobytes()
        out = []
        for colour in (game.colour["enemy"], game.colour["stunned"]):
            pattern = struct.pack("=I", colour)
            at = raw.find(pattern)
            while at >= 0:
                if at % 4 == 0:
                    i = at // 4
                    out.append((i % win.width, i // win.width))
                    at = raw.find(pattern, at + 4 * step)
                else:
                    at = raw.find(pattern, at + 1)
        return out

    def back_to_window(self, game):
        if game.fullscreen():
            game.chord("Alt_L", "Return")
            settled(lambda: (game.fullscreen(), game.size()), quiet=0.5)

    def check_scale(self):
        s = self.scale
        game = self.launch()
        prompt = game.wait_text(1, 1, PROMPT, timeout=10)
        self.assertEqual(game.size(), (640, 480), "the window in logical points")
        page = text_page(1, PROMPT, game.colour["white"])
        wrong = [(i % WIDTH, i // WIDTH, hex(a)) for i, (a, b) in enumerate(zip(prompt.px, page.px)) if a != b]
        self.assertEqual(wrong, [], "the prompt alone")
        # At the prompt, which does not change: the picture at the output's pixels.
        for kind, size in self.CASES:
            device = self.show_as(game, size)
            rect = fit_area(*device)
            self.wait_window(game, lambda w: (w.width, w.height) == device and w.shows(page, rect),
                             f"the prompt in {rect} of a {kind} of {device} pixels",
                             describe=lambda w: f"{w.width}x{w.height}: "
                                                f"{w.fault(page, rect) or 'bars not black'}")
            self.back_to_window(game)

        # In play: the disc under the pointer.
        self.show_as(game, (640, 480))
        game.type("1")
        game.key("Return")
        game.wait_text(1, 1, START_SCREEN)
        game.move(320, 240)
        game.key("space")
        game.wait_text(1, 52, "Peta-blast")
        for kind, size in self.CASES:
            device = self.show_as(game, size)
            rect = fit_area(*device)
            x0, y0, w, h = rect
            last = None
            for _ in range(2):
                # The point farthest from the enemies, each time another one.
                crowd = self.enemies(game, self.window(game))
                grid = [(x0 + w * i // 8, y0 + h * j // 8) for i in range(1, 8)
                        for j in range(2, 8)
                        if last is None or max(abs(x0 + w * i // 8 - last[0]),
                                               abs(y0 + h * j // 8 - last[1])) > w // 5]
                dx, dy = max(grid, key=lambda p: min((abs(p[0] - e[0]) + abs(p[1] - e[1])
                                                      for e in crowd), default=1e9))
                lx, ly = dx // s, dy // s
                last = (lx * s, ly * s)
                page_x = (lx * s - x0) * WIDTH // w
                page_y = (ly * s - y0) * HEIGHT // h
                game.point(lx, ly)
                ideal = ideal_box(disc_pixels(page_x, page_y, 10), rect)

                def found(win):
                    box = win.bars_black(rect) and win.green_box()
                    return box if box and near(box, ideal) else None

                try:
                    box = self.wait_window(game, found, f"the disc at ({page_x}, {page_y}) "
                                           f"under point ({lx}, {ly}) of a {kind} at scale {s}",
                                           describe=lambda win: f"green in {win.green_box()}, "
                                           f"wanted about {[round(v) for v in ideal]}")[1]
                except E2EFailure:
                    if game.last is not None and game.last.box(0x00FF00) is None:
                        raise GameLost("no player's disc: the game was lost")
                    raise
                middle = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
                self.assertLessEqual(max(abs(middle[0] - lx * s), abs(middle[1] - ly * s)),
                                     w / WIDTH + 1, f"the disc {box} under the pointer")
            self.back_to_window(game)

    def test_pictures_at_the_outputs_pixels(self):
        self.in_fresh_games(self.check_scale)

    def test_app_id_names_the_installed_desktop_entry(self):
        # The compositor finds the window's icon and name through the desktop entry whose name
        # is the app_id: the one the build installs must be it.
        game = self.launch()
        app_id = game.app_id()
        build = os.path.dirname(os.path.abspath(case.PROGRAM))
        root = tempfile.mkdtemp(prefix="grazer-install-")
        self.addCleanup(shutil.rmtree, root, True)
        subprocess.run(["cmake", "--install", build, "--prefix", root], check=True,
                       capture_output=True, timeout=60)
        entry = os.path.join(root, "share", "applications", f"{app_id}.desktop")
        self.assertTrue(os.path.isfile(entry), f"{entry} installed")
        with open(entry) as f:
            lines = f.read().splitlines()
        self.assertIn(f"Exec={app_id}", lines)
        icon = [line[5:] for line in lines if line.startswith("Icon=")]
        self.assertEqual(len(icon), 1, "one Icon line")
        self.assertTrue(any(os.path.isfile(os.path.join(d, f"{icon[0]}.png"))
                            for d, _, _ in os.walk(os.path.join(root, "share", "icons"))),
                        f"the icon {icon[0]} installed")


class HighDensityTest(ScaleTest):
    scale = 2

    def test_app_id_names_the_installed_desktop_entry(self):
        self.skipTest("the same at every scale: run at scale 1")


class NotOnWaylandTest(case.GameTestCase):
    """The X suites' cases that have no Wayland counterpart, each with its reason."""

    session_class = type(None)

    @classmethod
    def setUpClass(cls):
        cls.session = None

    def test_cases_that_exist_on_x_only(self):
        for what, reason in NOT_ON_WAYLAND.items():
            with self.subTest(what):
                self.skipTest(reason)


if __name__ == "__main__":
    case.main()
