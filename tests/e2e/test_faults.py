#!/usr/bin/env python3
"""What the player and the desktop can throw at the running program: the pointer leaving the
window, the focus going to another program, the close control and Alt+F4 again and again, a
flood of typed keys, SIGINT / SIGTERM, the window manager killed or replaced, the display's
refresh rate changed during play, and a video driver that draws nowhere asked for by name.

Each class names the X servers its cases apply to: Xvfb (by default) or Xorg on the dummy
video driver, whose modes have a refresh rate. A run where the server cannot start for this
user (Xorg when not root) ends with status 77, which ctest shows as skipped.

Usage: test_faults.py [--server xvfb|xorg] PATH/TO/grazer8|grazer32 [unittest options]
"""

import math
import os
import signal
import subprocess
import sys
import time
import unittest

import case
import flows
import moves
from damage import Presents, spacing
from game import GameLost
from oracle import HUD_BOTTOM, PROMPT, START_SCREEN, corner_remnant, disc_pixels, mega_chow
from processes import thread_times, vm_rss_kib
from scaled import ScaledGame
from session import MODE_RATES, XSession, has_focus
from shot import Shot, centre
from x11 import Display, E2EFailure, wait_settled, wait_until

SERVERS = ("xvfb", "xorg")
SERVER = "xvfb"  # set by main() from --server
SKIPPED = 77  # the status of a run that could only skip (SKIP_RETURN_CODE in CMakeLists.txt)


# The player's disc while no pointer position is available: centred on (-1, -1), so only its
# quarter in the top-left corner shows. The MegaChow line (text row 1, pixel rows 0-7) is
# printed over it whenever it is not blinking off; the two pixel rows below always show.
CORNER = disc_pixels(-1, -1, 10)
CORNER_BELOW_TEXT = corner_remnant()


class PlayingCase(case.GameTestCase):
    """What the cases do in play: the disc at the corner, the pointer parked away from the
    enemies and the chows, fresh games when the enemies win."""

    servers = ("xvfb",)  # the X servers (--server) whose runs take the class's cases

    def at_corner(self, game):
        green = game.colour["player"]

        def check(shot):
            shown = shot.pixels_of(green)
            return CORNER_BELOW_TEXT <= shown <= CORNER

        return check

    def wait_corner(self, game, what):
        def where(s):
            return ", ".join(f"{len(b)} green pixels around {centre(b)}"
                             for b in s.blobs(game.colour["player"])) or "no green pixels"

        return game.wait_for(self.at_corner(game), f"the player's disc at the corner {what}",
                             describe=where)

    def park(self, game, box=(40, 60, 600, 440)):
        """Moves the pointer to the spot of the box farthest from every enemy, off the
        chows."""
        shot = game.grab()
        x, y = moves.safe_spot(moves.enemies(game, shot) + moves.chows(game, shot), box)
        game.move(x, y)
        return x, y

    def corner_clear(self, game, radius):
        """The check that no enemy is within `radius` of the top-left corner: where the player
        counts as standing while no pointer position is available, and where the enemies then
        head. Below the MegaChow line, whose warning shares the enemies' red."""
        colours = (game.colour["enemy"], game.colour["stunned"])
        fps_line = (0, 16, 12 * 8 - 1, 23)  # printed in the colour the HUD left set

        def inside(x, y):
            return x > fps_line[2] or y < fps_line[1] or y > fps_line[3]

        return lambda s: not any(math.hypot(x, y) < radius and inside(x, y) for c in colours
                                 for x, y in s.pixels_of(c, 0, 8, radius, radius))

    def in_a_fresh_game(self, scenario, typed="1", also=("Level 1 Finished!",)):
        """scenario(game) on a game started at the difficulty typed, again on a new game when
        the enemies win or (by default) the level ends early: a chow where the player counts
        as standing, or grazing a little past what the scenario needs."""
        def attempt():
            game = self.launch()
            game.start_play(typed, at=(320, 240))
            game.wait_player(320, 240)
            return scenario(game)

        return self.in_fresh_games(attempt, also)

    def lure_from_corner(self, game, radius, seconds=8):
        """Keeps the player off the chows in the bottom-right part of the field, away from the
        enemies, until none is near the top-left corner or time is up; with the enemies at
        least `radius` away, the player may stand at the corner for a second or two
        unharmed."""
        self.parked(game, self.corner_clear(game, radius), "the enemies to leave the corner",
                    seconds, until=True, box=(340, 260, 600, 440), give_up=True)

    def empty_corner(self, game, radius, seconds=20):
        """Leads the enemies within `radius` of the top-left corner away from it, the nearest
        first: an enemy within 150 of the player heads for it, so the player stands 110 beyond
        the enemy on the line from the corner, and out of the way when another comes near.
        Enemies still there after `seconds` count as a game lost."""
        clear = self.corner_clear(game, radius)
        deadline = time.monotonic() + seconds
        while True:
            shot = game.grab()
            if moves.lost(shot):
                game.fail("the game was lost while leading the enemies off the corner", GameLost)
            if clear(shot):
                return
            if time.monotonic() > deadline:
                raise GameLost(f"enemies stayed within {radius} of the corner for {seconds} s")
            crowd, chows = moves.enemies(game, shot), moves.chows(game, shot)
            spot = next(self.lead_spots(crowd, chows, radius), None) or moves.safe_spot(
                crowd + chows)
            if game.pointer != spot:
                game.move(*spot)
            time.sleep(0.02)

    @staticmethod
    def lead_spots(crowd, chows, radius):
        """Where the player may stand to lead an enemy within `radius` of the corner away: 110
        beyond it, on the line from the corner or up to 60 degrees off it, at least 60 from
        every enemy and off the chows; for the enemies nearest the corner first."""
        for ex, ey in sorted((e for e in crowd if math.hypot(*e) < radius),
                             key=lambda e: math.hypot(*e)):
            away = math.atan2(ey, ex)
            for turn in (0, 30, -30, 60, -60):
                a = away + math.radians(turn)
                spot = (min(max(round(ex + 110 * math.cos(a)), 20), 619),
                        min(max(round(ey + 110 * math.sin(a)), HUD_BOTTOM + 10), 459))
                if moves.nearest(spot, crowd) >= 60 and moves.nearest(spot, chows) >= 25:
                    yield spot

    def parked(self, game, check, what, seconds, until, box=(40, 60, 600, 440), give_up=False):
        """Grabs with the pointer parked off the chows, moving it on when an enemy comes near,
        for `seconds`; with `until`, returns at the first grab where check holds (and at the
        end fails, or with `give_up` returns None), without it fails at the first grab where
        check does not hold."""
        spot = self.park(game, box)
        deadline = time.monotonic() + seconds
        while True:
            shot = game.grab()
            if moves.lost(shot):
                game.fail(f"the game was lost while {what}", GameLost)
            held = check(shot)
            if until and held:
                return shot
            if not until and not held:
                game.fail(f"{what} stopped holding")
            if time.monotonic() > deadline:
                if until and give_up:
                    return None
                if until:
                    game.fail(f"timed out after {seconds} s waiting for {what}")
                return shot
            if moves.nearest(spot, moves.enemies(game, shot)) < 60:
                spot = self.park(game, box)
            time.sleep(0.02)

    def open_other_window(self):
        """Maps a window of a second X client (a connection of its own) and gives it the focus;
        returns the window. It takes no notice of keys, so none of them ends it."""
        other = Display(self.session.name)
        window = other.create_window(0, 0, 150, 150, 0xFFFFFF)
        self.addCleanup(other.close)
        self.addCleanup(lambda: other.destroy_window(window))
        x = self.session.display
        wait_until(lambda: x.viewable(window), 10, "the other client's window to show")
        self.focus(window)
        return window

    def focus(self, window):
        x = self.session.display
        self.session.xdotool("windowactivate", "--sync", window)
        wait_until(lambda: x.focus() == window or window in x.children(x.focus())[1]
                   or x.focus() in x.children(window)[1], 5,
                   f"window {window:#x} to take the focus")


class FaultsTest(PlayingCase):
    def test_pointer_leaving_and_coming_back(self):
        self.in_a_fresh_game(self.pointer_leaving_and_coming_back)

    def pointer_leaving_and_coming_back(self, game):
        # Back inside, onto a bottom corner, onto a side edge and just under the HUD; of each
        # kind, the place farthest from the enemies and the chows they gather on.
        for places in ([None], [(0, 479), (639, 479)],
                       [(x, y) for x in (0, 639) for y in (100, 240, 380)],
                       [(x, 40) for x in (100, 250, 400, 550)]):
            self.lure_from_corner(game, 130)
            game.move_outside()
            self.wait_corner(game, "with the pointer off the window")
            game.stays(self.at_corner(game), "the disc at the corner while outside", 0.3)
            crowd = moves.enemies(game, game.last) + moves.chows(game, game.last)
            back = max(places, key=lambda p: moves.nearest(p, crowd)) if places[0] else \
                moves.safe_spot(crowd)
            game.move(*back)
            game.wait_player(*back, what="the disc after the pointer came back")
        self.assertTrue(game.alive())

    def test_focus_on_another_window_reads_no_pointer_and_no_keys(self):
        self.in_a_fresh_game(self.focus_on_another_window)

    def focus_on_another_window(self, game):
        self.lure_from_corner(game, 160)
        self.open_other_window()

        # The pointer over the game's window, but the window is not active: no position.
        game.move(320, 240)
        self.wait_corner(game, "while another window has the focus")
        game.move(500, 400)
        game.stays(self.at_corner(game), "the disc at the corner while unfocused", 0.3)
        # Escape goes to the other window: the frame loop must not see it.
        game.key("Escape")
        game.stays(lambda s: game.alive() and self.at_corner(game)(s),
                   "the game after Escape typed into the other window", 0.5)

        # Come back where no enemy is, with the pointer already there while still unfocused.
        crowd = moves.enemies(game, game.last) + moves.chows(game, game.last)
        back = moves.safe_spot(crowd)
        game.move(*back)
        game.stays(self.at_corner(game), "the disc at the corner while unfocused", 0.1)
        self.focus(game.window)
        game.wait_player(*back, what="the disc once the game has the focus again")
        self.assertTrue(game.alive())

    def blast_then_release_elsewhere(self, game, away):
        """Grazes to enough MegaChow for a blast, fires one with the button held, lets go of
        the button after `away()` took the pointer or the focus off the game, comes back, and
        checks that no second blast goes off once the blast has recharged: the button reads as
        released."""
        is_charged = lambda s: moves.charged(game, s)  # noqa: E731
        mega = lambda s: (mega_chow(s) or (0, 0))[0]  # noqa: E731
        # At difficulty 1.5 the game starts with 33 and ends the level at 112; a blast costs 50
        # and fires only while MegaChow exceeds that, every 6 s while the button is down.
        moves.graze(game, lambda s: mega(s) >= 100 and is_charged(s),
                    "100 MegaChow and a charged blast")
        x, y = self.park(game)
        game.button_down(1)
        game.wait_for(lambda s: not is_charged(s), "the blast that the held button fires")
        back = away()
        game.button_up(1)
        time.sleep(0.1)
        back()
        game.move(x, y)
        # Graze back above the cost while it recharges, stopping short of the target.
        shot = moves.graze(game, lambda s: is_charged(s) or mega(s) >= 100,
                           "MegaChow and the charge")
        shot = self.parked(game, is_charged, "the blast to recharge", 12, until=True)
        if mega(shot) <= 55:  # the check below needs a blast that could fire
            raise GameLost("bites took MegaChow down to the blast's cost while it recharged")
        # A button still counted as down would fire now.
        self.parked(game, is_charged, "the charged blast with the button released", 1.0,
                    until=False)

    def test_button_released_off_the_window_or_unfocused_reads_released(self):
        self.in_a_fresh_game(self.button_released_elsewhere, typed="1.5")

    def button_released_elsewhere(self, game):
        def pointer_away():
            game.move_outside()
            return lambda: None

        self.blast_then_release_elsewhere(game, pointer_away)

        other = self.open_other_window()
        self.focus(game.window)

        def focus_away():
            self.focus(other)
            return lambda: self.focus(game.window)

        self.blast_then_release_elsewhere(game, focus_away)
        self.assertTrue(game.alive())

    # It stands still while dozens of requests go out, long enough on a busy machine for the
    # enemies to arrive.
    @case.replay_if_lost(also=("Level 1 Finished!",))
    def test_close_control_and_alt_f4_again_and_again_change_nothing(self):
        game = self.launch()
        white = game.colour["white"]

        def close_requests(times, with_alt_f4):
            for _ in range(times):
                game.close_control()
                game.delete_window()
                if with_alt_f4:
                    game.chord("Alt_L", "F4", hold=0.02)

        # At the prompt the close request is a key code the line editor ignores.
        game.wait_text(1, 1, PROMPT, colour=white, timeout=10)
        close_requests(10, with_alt_f4=False)
        time.sleep(0.3)  # a key typed in the same instant is another test's matter
        game.type("1")
        shot = game.wait_text(1, 1, PROMPT + "1", colour=white)
        self.assertEqual(shot.text(1, len(PROMPT) + 2).strip(), "", "nothing typed but the 1")
        game.key("Return")
        game.wait_text(1, 1, START_SCREEN)

        # The start screen waits for a key or a button; the close control is neither.
        close_requests(10, with_alt_f4=False)
        game.stays(lambda s: s.text(1, 1, len(START_SCREEN)) == START_SCREEN,
                   "the start screen after the close requests", 0.5)

        # In play: the window stays, the game goes on and follows the pointer.
        game.move(320, 240)
        game.key("space")
        game.wait_text(1, 52, "Peta-blast")
        x, y = self.park(game)
        close_requests(15, with_alt_f4=True)
        self.assertTrue(game.window_exists(), "the window after the close requests")
        game.stays(lambda s: game.window_exists() and s.text(1, 52, 10) == "Peta-blast",
                   "the HUD after the close requests", 0.3)
        game.move(x + 7, y - 5)
        game.wait_player(x + 7, y - 5, "the disc after the close requests")
        self.assertEqual(game.size(), (640, 480))

    def test_key_typed_right_after_a_burst_of_close_requests_is_kept(self):
        # The key buffer keeps the last 15 codes in the order they came: twenty close requests
        # and then a digit leave the digit as the newest code, so the prompt must show it. The
        # requests and the key go out in one burst, so the window receives them in one instant.
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        d = self.session.display
        for digit in "123":  # three bursts, so a lucky split between two ticks cannot hide it
            for _ in range(20):
                game.delete_window(sync=False)
            d.fake_key(digit, True)
            d.fake_key(digit, False, delay_ms=30)
            d.sync()
            time.sleep(0.2)
        game.wait_text(1, 1, PROMPT + "123", timeout=3)
        self.assertTrue(game.window_exists())

    def test_key_flood_during_play_keeps_memory_flat_and_shift_f5_passes_the_level_screen(self):
        # Here the level is meant to end, and its screen must pass by itself.
        self.in_a_fresh_game(self.key_flood_during_play, also=())

    def key_flood_during_play(self, game):
        pid = game.proc.pid

        def rss():
            kib = vm_rss_kib(pid)
            self.assertIsNotNone(kib, f"no VmRSS for pid {pid}: the program ended")
            return kib
        flood_text = "".join(chr(32 + (i * 7) % 95) for i in range(300))
        keys = ["Left", "Right", "Home", "End", "Delete", "BackSpace", "Tab", "F1", "F10",
                "Up", "Down", "Insert", "Prior", "Next", "Return", "ctrl+a", "alt+b"] * 6

        def flood():
            # In pieces, moving away from the enemies between them, so the player lives on.
            for i in range(0, len(flood_text), 50):
                self.park(game)
                game.session.xdotool("type", "--delay", 1, "--", flood_text[i:i + 50])
            for i in range(0, len(keys), 25):
                self.park(game)
                game.session.xdotool("key", "--delay", 1, *keys[i:i + 25])

        flood()  # the first one lets every lazy allocation happen
        time.sleep(0.3)
        first = rss()
        for _ in range(3):
            flood()
        time.sleep(0.3)
        last = rss()
        print(f"\nVmRSS after one flood {first} KiB, after four {last} KiB", flush=True)
        self.assertLessEqual(last - first, 256, "resident memory grew with the typed keys")
        x, y = self.park(game)
        game.wait_player(x, y, "the disc after the floods")

        # A Shift+F5 among the last 15 codes ends the level-finished screen by itself: graze
        # to the target without pressing anything, and level 2 begins.
        game.session.xdotool("type", "--delay", 1, "--", "abcdef")
        game.key("shift+F5")
        game.session.xdotool("type", "--delay", 1, "--", "xyz")
        moves.graze(game, lambda s: (mega_chow(s) or (0, 0))[1] == 175,
                    "level 2 to begin without a key", timeout=20)
        self.assertTrue(game.alive())

    def unmap_and_map(self, game, times):
        """Unmaps and maps the window `times` times in quick succession, each cycle a run of
        xdotool; returns once the window is back with the focus."""
        for cycle in range(times):
            try:
                self.session.xdotool("windowunmap", game.window, "windowmap", game.window)
            except E2EFailure:
                if not game.alive():
                    game.fail(f"{game.name} ended at unmap and map number {cycle + 1}")
                raise
        wait_until(game.window_exists, 5, "the window mapped again")
        game.origin = self.session.display.origin(game.window)  # openbox may place it anew
        game._ensure_focus()

    def test_window_unmapped_and_mapped_again_and_again_answers(self):
        # openbox destroys the frame of a window that is unmapped and makes a new one when it is
        # mapped again, while SDL asks the X server about the frame it knew: errors about a
        # window that is gone, which must neither end the program nor show on the terminal.
        def attempt():
            game = self.launch()
            game.wait_text(1, 1, PROMPT, timeout=10)
            self.unmap_and_map(game, 200)
            game.start_play("1", at=(320, 240))
            game.wait_player(320, 240)
            # While the window is unmapped, and until SDL tells of the focus that comes back
            # after the map, the player stands at the corner, where the enemies within 150 of it
            # head. Those further off mostly wander, a few pixels a second: with none within
            # 200, standing there for the whole burst is safe.
            self.empty_corner(game, 200)
            game.move_outside()
            self.unmap_and_map(game, 200)
            x, y = self.park(game)
            game.wait_player(x, y, "the disc after 200 unmaps and maps in play")
            game.key("Escape")
            self.assertEqual(game.wait_exit(5), 0)
            with open(game.stderr_path, "rb") as f:
                self.assertEqual(f.read().decode(errors="replace"), "",
                                 "what the program printed")

        self.in_fresh_games(attempt, ("Level 1 Finished!",))

    def test_sigint_and_sigterm_end_the_program(self):
        for sig, in_play in ((signal.SIGINT, True), (signal.SIGTERM, True),
                             (signal.SIGINT, False), (signal.SIGTERM, False)):
            with self.subTest(signal=sig.name, in_play=in_play):
                game = self.launch()
                if in_play:
                    game.start_play("1", at=(320, 240))
                else:
                    game.wait_text(1, 1, PROMPT, timeout=10)
                os.kill(game.proc.pid, sig)
                try:
                    status = game.proc.wait(5)
                except subprocess.TimeoutExpired:
                    self.fail(f"{game.name} still running 5 s after {sig.name}")
                self.assertIn(status, (0, -sig, 128 + sig), f"exit status after {sig.name}")
                wait_until(lambda: not game.window_exists(), 5,
                           f"the window to go after {sig.name}")

class OnServer(PlayingCase):
    """The cases of a class on the X server this run names (--server), its screen 1280 x 720."""

    @classmethod
    def setUpClass(cls):
        cls.session = XSession(server=SERVER, screen=(1280, 720))


class WindowManagerGoneTest(OnServer):
    """openbox killed or replaced during play: SDL then hears of no focus change, but the
    window still gets its keys and motion, and they must count."""

    servers = ("xvfb", "xorg")

    def setUp(self):
        super().setUp()
        self.window_manager_back()

    def window_manager_back(self):
        if self.session.window_manager() is None:
            self.session.start_window_manager()

    def end_window_manager(self, how):
        """Ends openbox by a signal's name, or by "replaced": another openbox takes over."""
        self.addCleanup(self.window_manager_back)
        if how == "replaced":
            self.session.start_window_manager(replace=True)
            return
        wm = self.session.window_manager()
        wm.send_signal(getattr(signal, how))
        try:
            wm.wait(10)
        except subprocess.TimeoutExpired:
            self.fail(f"openbox still running 10 s after {how}")

    def window_settled(self, game):
        """The window's place once the window manager's end has stopped moving it."""
        d = self.session.display
        game.origin = wait_settled(lambda: d.origin(game.window), "the window's place",
                                   quiet=0.3, timeout=5)

    def test_window_manager_killed_or_replaced_the_disc_follows_and_escape_ends_the_game(self):
        for how in ("SIGKILL", "SIGTERM", "replaced"):
            with self.subTest(window_manager=how):
                self.window_manager_back()
                self.in_a_fresh_game(lambda game: self.input_after_window_manager(game, how))

    def input_after_window_manager(self, game, how):
        x, y = self.park(game)
        game.wait_player(x, y, "the disc before the window manager went")
        # Where input does not count the disc stands at the corner: safe there for a while.
        self.lure_from_corner(game, 160)
        self.end_window_manager(how)
        self.window_settled(game)
        for _ in range(3):
            x, y = self.park(game)
            game.wait_player(x, y, f"the disc following the pointer after openbox {how}")
        game.key("Escape")
        self.assertEqual(game.wait_exit(5), 0, f"exit status after Escape once openbox {how}")

    def test_keys_held_from_elsewhere_stay_unseen_once_the_window_manager_is_gone(self):
        # Pressed while another window had the focus, then the window manager dies and the
        # game's window gets the keys: still held, they must not pass the start screen.
        game = self.launch()
        game.enter_difficulty("1")
        other = None

        def away():
            nonlocal other
            self.window_manager_back()
            if other is None:
                other = self.open_other_window()
            else:
                self.focus(other)
            left, top = self.session.display.origin(other)
            self.session.xdotool("mousemove", left + 75, top + 75)

        def back():
            self.end_window_manager("SIGKILL")
            self.window_settled(game)
            game.move(320, 240)
            game.move(330, 250)

        flows.keys_held_elsewhere_stay_unseen(
            game, (["a"], ["Alt_L"], ["Shift_L", "Control_L"]), away, back)

    def test_without_a_window_manager_the_focus_given_elsewhere_takes_the_input_away(self):
        self.in_a_fresh_game(self.focus_elsewhere_without_window_manager)

    def focus_elsewhere_without_window_manager(self, game):
        self.lure_from_corner(game, 160)
        self.end_window_manager("SIGKILL")
        self.window_settled(game)
        x, y = self.park(game)
        game.wait_player(x, y, "the disc following the pointer once openbox is gone")
        self.lure_from_corner(game, 160)
        # A client sets the focus on its window, as programs do where no window manager runs;
        # the pointer stays over the game's window.
        other = Display(self.session.name)
        self.addCleanup(other.close)
        window = other.create_window(0, 0, 150, 150, 0xFFFFFF)
        self.session.xdotool("windowfocus", "--sync", window)
        wait_until(lambda: has_focus(self.session, window), 5, "the other window's focus")
        crowd = moves.enemies(game, game.last) + moves.chows(game, game.last)
        game.move(*moves.safe_spot(crowd))
        self.wait_corner(game, "while another window has the focus")
        game.move(*moves.safe_spot(crowd, box=(40, 60, 300, 440)))
        game.stays(self.at_corner(game), "the disc at the corner while unfocused", 0.3)
        game.key("Escape")  # the other window's
        game.stays(lambda s: game.alive() and self.at_corner(game)(s),
                   "the game after Escape typed into the other window", 0.5)
        back = moves.safe_spot(moves.enemies(game, game.last) + moves.chows(game, game.last))
        game.move(*back)
        self.session.xdotool("windowfocus", "--sync", game.window)
        game.wait_player(*back, what="the disc once the game has the focus again")
        self.assertTrue(game.alive())


class RefreshChangeTest(OnServer):
    """The output switched between modes of 60 Hz and 50 Hz of the same size during play: the
    page changes every frame, so the pictures come at the display's beat, the new one within a
    second of the change."""

    servers = ("xorg",)
    game_class = ScaledGame

    def test_pacing_follows_a_refresh_rate_change_in_a_window(self):
        self.in_fresh_rate_games((60, 50, 60), full=False)

    def test_pacing_follows_a_refresh_rate_change_in_full_screen(self):
        # Started at 50 Hz: the rate the program found at its start is not the one to keep.
        self.in_fresh_rate_games((50, 60, 50), full=True)

    def in_fresh_rate_games(self, rates, full):
        """Games started with the display at the first of `rates`, each switched to the next
        during play; again on a new game when the enemies win or the level ends."""
        def attempt():
            self.addCleanup(self.session.switch_mode, MODE_RATES[0])
            self.session.switch_mode(rates[0])
            game = self.launch()
            game.start_play("1", at=(320, 240))
            game.wait_player(320, 240)
            return self.pacing_follows_the_rate(game, rates, full)

        return self.in_fresh_games(attempt, ("Level 1 Finished!",))

    def play_on(self, game, seconds):
        """Plays on for `seconds`, the pointer parked away from the enemies and the chows."""
        self.parked(game, lambda s: True, "play", seconds, until=False)

    def pacing_follows_the_rate(self, game, rates, full):
        where = "full screen" if full else "a window"
        if full:
            game.chord("Alt_L", "Return")
            state = wait_settled(lambda: (game.size(), game.fullscreen()), "the window's state",
                                 quiet=0.5, timeout=10)
            self.assertEqual(state, (self.session.screen, True), "the window after Alt+Enter")
            game.origin = self.session.display.origin(game.window)
        presents = Presents(self.session.name, game.window)
        self.addCleanup(presents.close)
        self.assertTrue(presents.available, "the X DAMAGE extension, to time the pictures")
        figures = []
        for hertz in rates:
            rate = self.session.switch_mode(hertz) if figures else self.session.refresh_rate()
            self.play_on(game, 1.0)  # the second the pacing has to follow
            since = time.perf_counter()
            self.play_on(game, 1.2)
            pictures = presents.pictures(since, time.perf_counter())
            figures.append((rate, len(pictures), *spacing(pictures)))
        print(f"\npicture spacing in {where}, from 1 s after each switch: " + "; ".join(
            f"at {rate:.2f} Hz ({1000 / rate:.2f} ms) "
            + (f"median {median:.1f} ms, mean {mean:.2f} ms" if median else "no spacing")
            + f" ({count} pictures)" for rate, count, median, mean in figures), flush=True)
        for rate, count, median, _ in figures:
            period = 1000 / rate
            self.assertIsNotNone(median, f"pictures at {rate:.2f} Hz in {where}: {count}")
            self.assertLessEqual(abs(median - period), 0.05 * period,
                                 f"median picture spacing (ms) at {rate:.2f} Hz in {where}, "
                                 f"a period of {period:.2f} ms")


class WithoutXFixes(XSession):
    """Xvfb without the XFIXES extension, and no window manager."""

    xvfb_options = ("-extension", "XFIXES")

    def _start_openbox(self):
        pass


def unused_display():
    """A display number no X server has, far above those -displayfd hands out."""
    for n in range(2000 + os.getpid() % 1000, 4000):
        if not any(os.path.exists(p) for p in (f"/tmp/.X11-unix/X{n}", f"/tmp/.X{n}-lock")):
            return f":{n}"
    raise E2EFailure("no free display number between 2000 and 4000")


class NoUsableDisplayTest(case.GameTestCase):
    """Where SDL finds no video driver that shows a window, the program says which drivers it
    tried and what each said, and ends with status 1."""

    servers = ("xvfb",)
    session_class = WithoutXFixes

    def start(self, env):
        """Starts the program as a player does (no SDL_VIDEODRIVER unless `env` sets it)."""
        env = {**self.session.env(), "DBUS_SESSION_BUS_ADDRESS": "disabled:",
               "SDL_AUDIODRIVER": "dummy", **env}
        proc = subprocess.Popen([case.PROGRAM], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        return proc

    def test_without_xfixes_the_window_opens_and_without_a_server_the_message_says_why(self):
        # SDL's X11 driver does without XFIXES: the prompt shows. But this Xvfb aborts once an
        # SDL client leaves it, and the next start finds no X server where DISPLAY points.
        name = os.path.basename(case.PROGRAM)
        session = self.session
        game = self.start({})
        windows = wait_until(lambda: game.poll() is None and session.display.windows_of(
            game.pid, name), 15, "the window on the server without XFIXES")
        wait_until(lambda: Shot(session.display.grab(windows[0], 640, 480), 0).text(
            1, 1, len(PROMPT)) == PROMPT, 10, "the prompt on the server without XFIXES")
        session.display.close()  # leave the server before it may go, or Xlib ends this process
        session.display = None
        game.terminate()
        _, err = game.communicate(timeout=5)
        self.assertEqual(err.decode(errors="replace"), "", "what the program printed there")
        session.close()

        # Not the display that server had: under ctest -j another test's server may take its
        # number as soon as it is free.
        nowhere = {"DISPLAY": unused_display()}
        cases = (({}, "x11: not available, no connection to an X server; wayland: not available; "
                      "KMSDRM: not available; offscreen: draws nowhere"),
                 ({"SDL_VIDEODRIVER": "x11"}, "x11: not available, no connection to an X server"))
        for env, drivers in cases:
            proc = self.start({**nowhere, **env})
            try:
                _, err = proc.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                self.fail(f"{name} still running 10 s after it started without a display")
            printed = err.decode(errors="replace")
            self.assertEqual(proc.returncode, 1, printed)
            self.assertEqual(printed.splitlines()[-1],
                             f"{name}: no video driver can show the window: {drivers}")
            self.assertNotIn("DISPLAY", printed)


class DriverAskedForTest(case.GameTestCase):
    """A video driver that draws nowhere is what a player who names it wants: a run with no
    window, for a test or a measurement of their own."""

    servers = ("xvfb",)

    def test_offscreen_driver_named_runs_without_a_window_until_sigterm(self):
        name = os.path.basename(case.PROGRAM)
        d = self.session.display
        before = set(d.children(d.root)[1])
        env = {**self.session.env(), "DBUS_SESSION_BUS_ADDRESS": "disabled:",
               "SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "offscreen"}
        proc = subprocess.Popen([case.PROGRAM], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                self.fail(f"{name} ended with status {proc.returncode} where the offscreen "
                          f"driver was asked for: {proc.stderr.read().decode(errors='replace')}")
            self.assertEqual(d.windows_of(proc.pid, name), [], "windows of the program")
            time.sleep(0.1)
        self.assertIn("game", [n for n, _ in thread_times(proc.pid).values()], "the program's threads: its game runs")
        self.assertEqual(set(d.children(d.root)[1]) - before, set(), "new windows on the server")
        proc.terminate()
        try:
            _, err = proc.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            self.fail(f"{name} still running 5 s after SIGTERM")
        self.assertIn(proc.returncode, (0, -signal.SIGTERM, 128 + signal.SIGTERM),
                      "exit status after SIGTERM")
        self.assertEqual(err.decode(errors="replace"), "", "what the program printed")


def load_tests(loader, tests, pattern):
    """The cases of the classes whose servers take this run's (--server)."""
    def each(suite):
        for test in suite:
            yield from each(test) if isinstance(test, unittest.TestSuite) else (test,)

    return unittest.TestSuite(t for t in each(tests)
                              if SERVER in getattr(type(t), "servers", (SERVER,)))


def main():
    global SERVER
    if len(sys.argv) > 2 and sys.argv[1] == "--server":
        if sys.argv[2] not in SERVERS:
            sys.exit(f"usage: {sys.argv[0]} [--server {'|'.join(SERVERS)}] "
                     "PATH/TO/grazer8|grazer32 [unittest options]")
        SERVER = sys.argv[2]
        del sys.argv[1:3]
    case.main(skip_status=SKIPPED)


if __name__ == "__main__":
    main()
