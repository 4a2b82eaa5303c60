#!/usr/bin/env python3
"""Focus, keys and characters as a PC keyboard gives them: the click that brings the window to
the front, keys held in another window, bursts of Alt+Enter, Alt+Space, AltGr and Right Alt.

Alt+Space and AltGr run without a window manager: openbox takes Alt+Space for its menu.

Usage: test_keyboard.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import subprocess
import time

import case
import flows
from oracle import PROMPT, START_SCREEN
from session import XSession, has_focus
from x11 import Display, XTestFakeKeyEvent, wait_settled, wait_until
from x_game import HOLD, XGame

RIGHT_ALT, Q = 108, 24  # X keycodes of the evdev keymap Xvfb uses


def burst(key, times):
    """xdotool arguments that send the key `times` times with no delay at all."""
    return [a for _ in range(times) for a in ("key", "--delay", 0, key)]


def open_other_window(test):
    """Maps a window of a second X client (it ignores every key) and returns (window, centre)."""
    session = test.session
    other = Display(session.name)
    window = other.create_window(0, 0, 150, 150, 0xFFFFFF)
    test.addCleanup(other.close)
    test.addCleanup(other.destroy_window, window)
    x = session.display
    wait_until(lambda: x.viewable(window), 10, "the other client's window to show")
    left, top = x.origin(window)
    return window, (left + 75, top + 75)


def settled_size(game, quiet=1.0, timeout=10.0):
    """The window's size once it has not changed for `quiet` seconds."""
    return wait_settled(game.size, "the window's size", quiet, timeout)


class KeyboardTest(case.GameTestCase):
    """Under openbox, as on a desktop."""

    def test_first_click_after_a_click_outside_starts_play(self):
        # openbox hands the focus over on the press and then passes the press on; SDL drops a
        # click that close to a focus change unless told not to. It must count.
        for attempt in range(3):
            game = self.launch()
            game.enter_difficulty("1")
            other, (ox, oy) = open_other_window(self)
            self.session.xdotool("mousemove", ox, oy, "click", 1)
            wait_until(lambda: has_focus(self.session, other), 5,
                       "the click to give the other window the focus")
            time.sleep(0.4)  # the game has heard of the focus leaving
            game.stays(lambda s: s.text(1, 1, len(START_SCREEN)) == START_SCREEN,
                       "the start screen while the other window is active", 0.2)
            game.click(320 + 40 * attempt, 240)
            game.wait_text(1, 52, "Peta-blast", timeout=3)
            self.assertTrue(has_focus(self.session, game.window))
            game.close()
            self.doCleanups()

    def test_keys_held_from_another_window_stay_unseen_until_pressed_again(self):
        # Coming back with a key still held, as with Alt+Tab, must not pass the start screen;
        # Alt is one of them, although SDL says it is down when the focus arrives.
        game = self.launch()
        game.enter_difficulty("1")
        other, _ = open_other_window(self)
        for keys in (["Alt_L"], ["a"], ["Shift_L", "Control_L"]):
            self.session.xdotool("windowactivate", "--sync", other)
            wait_until(lambda: has_focus(self.session, other), 5, "the other window")
            for key in keys:
                game.keydown(key)
            try:
                self.session.xdotool("windowactivate", "--sync", game.window)
                wait_until(lambda: has_focus(self.session, game.window), 5,
                           "the game window to take the focus back")
                game.stays(lambda s: s.text(1, 1, len(START_SCREEN)) == START_SCREEN,
                           f"the start screen with {'+'.join(keys)} held from elsewhere", 0.6)
            finally:
                for key in reversed(keys):
                    game.keyup(key)
            game.stays(lambda s: s.text(1, 1, len(START_SCREEN)) == START_SCREEN,
                       f"the start screen once {'+'.join(keys)} is let go", 0.2)
        game.move(320, 240)
        game.key("Alt_L")  # pressed here: a key like any other
        game.wait_text(1, 52, "Peta-blast")

    def test_burst_of_alt_enter_keeps_the_prompt_and_its_text(self):
        # Each switch blocks the window for a while; the presses that came meanwhile may be
        # merged, but the count decides the state and no press ever ends the line.
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        game.type("7")
        shown = PROMPT + "7"
        game.wait_text(1, 1, shown)
        windowed = game.size()
        full = (1024, 768)
        for presses, size in ((200, windowed), (201, full), (1, windowed), (99, full),
                              (199, windowed)):
            self.session.xdotool(*burst("alt+Return", presses))
            self.assertEqual(settled_size(game), size, f"the window after {presses} Alt+Enter")
            if size == windowed:
                shot = game.wait_text(1, 1, shown)
                self.assertEqual(shot.text(1, len(shown) + 1).strip(), "",
                                 f"nothing typed after {presses} Alt+Enter")
                self.assertEqual(shot.text(2).strip(), "", "the line has not ended")
        game.type("2")
        game.wait_text(1, 1, shown + "2")
        game.key("Return")
        game.wait_text(1, 1, START_SCREEN)


class NoWindowManager(XSession):
    """Xvfb alone: X focus follows the pointer unless a client sets it."""

    def _start_openbox(self):
        pass


class UnmanagedGame(XGame):
    def _ensure_focus(self):
        self.session.xdotool("windowfocus", "--sync", self.window)
        wait_until(lambda: has_focus(self.session, self.window), 3,
                   "the game window to take the focus")


class KeyboardWithoutWindowManagerTest(case.GameTestCase):
    session_class = NoWindowManager
    game_class = UnmanagedGame

    def layout(self, name):
        subprocess.run(["setxkbmap", "-display", self.session.name, name], check=True,
                       env=self.session.env(), timeout=20)
        self.addCleanup(subprocess.run, ["setxkbmap", "-display", self.session.name, "us"],
                        env=self.session.env(), timeout=20)

    def keycodes(self, *presses):
        """Presses and releases X keycodes through XTEST: (keycode, down) pairs, ~50 ms apart."""
        d = self.session.display
        for keycode, down in presses:
            XTestFakeKeyEvent(d.d, keycode, 1 if down else 0, 0)
            d.sync()
            time.sleep(HOLD)

    def focus(self, window):
        self.session.xdotool("windowfocus", "--sync", window)
        wait_until(lambda: has_focus(self.session, window), 3, f"window {window:#x} to "
                   "take the focus")

    def test_a_click_just_before_the_window_becomes_active_counts(self):
        # A window manager may give the focus only after it passed the click on: the press and
        # its release come while the window is not active yet. Within 250 ms it still counts.
        for delay, counts in ((0.6, False), (0.0, True)):
            game = self.launch()
            game.enter_difficulty("1")
            other, _ = open_other_window(self)
            self.focus(other)
            game.move(320, 240)
            game.click()
            time.sleep(delay)
            self.focus(game.window)
            if counts:
                game.wait_text(1, 52, "Peta-blast", timeout=3)
            else:
                game.stays(lambda s: s.text(1, 1, len(START_SCREEN)) == START_SCREEN,
                           f"the start screen after a click {delay} s before the focus", 0.5)
                game.click()
                game.wait_text(1, 52, "Peta-blast", timeout=3)
            game.close()
            self.doCleanups()

    def test_alt_space_at_the_prompt_types_nothing(self):
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        game.type("1")
        game.wait_text(1, 1, PROMPT + "1")
        for alt in ("Alt_L", "Alt_R"):
            game.chord(alt, "space")
            game.chord(alt, "shift", "space")
        game.type("2")
        shot = game.wait_text(1, 1, PROMPT + "12")
        self.assertEqual(shot.text(1, len(PROMPT) + 3).strip(), "", "no blank, nothing else")
        game.key("space")
        game.type("3")
        game.wait_text(1, 1, PROMPT + "12 3")  # Space alone is still a blank

    def test_right_alt_is_altgr_where_the_layout_has_it_and_alt_elsewhere(self):
        # German AltGr+Q types '@'; on a US keyboard Right Alt+Q is Alt+Q, whose code the line
        # editor ignores. Either way Q alone is q, and Right Alt alone is a key of the key
        # table, which passes the start screen.
        for layout, typed in (("de", "@"), ("us", "")):
            game = self.launch()

            def right_alt_q():
                self.layout(layout)
                self.keycodes((RIGHT_ALT, True), (Q, True), (Q, False), (RIGHT_ALT, False))

            flows.right_alt_with_q(self, game, right_alt_q, typed,
                                   lambda: self.keycodes((RIGHT_ALT, True), (RIGHT_ALT, False)),
                                   q=lambda: self.keycodes((Q, True), (Q, False)),
                                   what=f"{layout}: nothing else")
            game.close()

if __name__ == "__main__":
    case.main()
