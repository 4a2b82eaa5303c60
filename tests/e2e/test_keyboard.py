#!/usr/bin/env python3
"""Focus, keys and characters as a PC keyboard gives them: the click that brings the window to
the front, keys held in another window, bursts of Alt+Enter, Alt+Space, AltGr and Right Alt, and
a keyboard added after the start.

Alt+Space and AltGr run without a window manager: openbox takes Alt+Space for its menu.

Usage: test_keyboard.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import ctypes
import ctypes.util
import subprocess
import time

import case
import flows
from oracle import PROMPT, START_SCREEN, mega_chow
from session import XSession, has_focus
from x11 import (Display, E2EFailure, XKeysymToKeycode, XStringToKeysym, XTestFakeKeyEvent,
                 wait_settled, wait_until)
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


class LateKeyboard:
    """A keyboard the X server gains while the program runs: a new master keyboard (XI2's
    hierarchy), typed on through the XTEST device the server gives it, its focus on `window`.
    Xvfb has no input hot-plug; a new master is the keyboard that can come after the start."""

    class _AddMaster(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("name", ctypes.c_char_p),
                    ("send_core", ctypes.c_int), ("enable", ctypes.c_int)]

    class _DeviceInfo(ctypes.Structure):
        _fields_ = [("deviceid", ctypes.c_int), ("name", ctypes.c_char_p), ("use", ctypes.c_int),
                    ("attachment", ctypes.c_int), ("enabled", ctypes.c_int),
                    ("num_classes", ctypes.c_int), ("classes", ctypes.c_void_p)]

    def __init__(self, display, window, name="late"):
        xi = ctypes.CDLL(ctypes.util.find_library("Xi") or "libXi.so.6")
        self.tst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        p, i = ctypes.c_void_p, ctypes.c_int
        xi.XIQueryVersion.argtypes = [p, ctypes.POINTER(i), ctypes.POINTER(i)]
        xi.XIChangeHierarchy.argtypes = [p, p, i]
        xi.XIQueryDevice.restype = ctypes.POINTER(self._DeviceInfo)
        xi.XIQueryDevice.argtypes = [p, i, ctypes.POINTER(i)]
        xi.XIFreeDeviceInfo.argtypes = [ctypes.POINTER(self._DeviceInfo)]
        xi.XISetFocus.argtypes = [p, i, ctypes.c_ulong, ctypes.c_ulong]
        xi.XOpenDevice.restype = p
        xi.XOpenDevice.argtypes = [p, ctypes.c_ulong]
        self.tst.XTestFakeDeviceKeyEvent.argtypes = [p, p, ctypes.c_uint, i, p, i,
                                                     ctypes.c_ulong]
        self.display = display
        d = display.d
        major, minor = i(2), i(2)
        if xi.XIQueryVersion(d, ctypes.byref(major), ctypes.byref(minor)) != 0:
            raise E2EFailure("the X server has no XInput 2.2")
        add = self._AddMaster(1, name.encode(), 1, 1)  # XIAddMaster, sending core events
        xi.XIChangeHierarchy(d, ctypes.byref(add), 1)
        display.sync()
        count = i()
        info = xi.XIQueryDevice(d, 0, ctypes.byref(count))  # XIAllDevices
        ids = {info[n].name.decode(): info[n].deviceid for n in range(count.value)}
        xi.XIFreeDeviceInfo(info)
        try:
            master, xtest = ids[f"{name} keyboard"], ids[f"{name} XTEST keyboard"]
        except KeyError:
            raise E2EFailure(f"no new master keyboard {name!r} among {sorted(ids)}") from None
        xi.XISetFocus(d, master, window, 0)
        self.device = xi.XOpenDevice(d, xtest)
        if not self.device:
            raise E2EFailure(f"XOpenDevice of {name!r} XTEST keyboard failed")
        display.sync()

    def key(self, keysym, hold=HOLD):
        d = self.display
        code = XKeysymToKeycode(d.d, XStringToKeysym(keysym.encode()))
        if not code:
            raise E2EFailure(f"no key code for the keysym {keysym!r}")
        for down in (1, 0):
            self.tst.XTestFakeDeviceKeyEvent(d.d, self.device, code, down, None, 0, 0)
            d.sync()
            time.sleep(hold)


class LateKeyboardTest(case.GameTestCase):
    """An X session of its own: the new master keyboard stays on the server."""

    def test_a_keyboard_added_after_the_start_types_at_the_prompt(self):
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        late = LateKeyboard(self.session.display, game.window)
        for keysym in ("2", "period", "5"):
            late.key(keysym)
        game.wait_text(1, 1, PROMPT + "2.5")
        late.key("Return")
        game.wait_text(1, 1, START_SCREEN)
        game.move(320, 240)
        late.key("space")
        shot = game.wait_text(1, 52, "Peta-blast")
        # Level 1's target is 7.5 times the difficulty in tenths: 188 at 2.5.
        self.assertEqual((mega_chow(shot) or (None, None))[1], 188,
                         "the target of level 1 at difficulty 2.5")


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
