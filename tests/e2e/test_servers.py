#!/usr/bin/env python3
"""One table of behaviour cases run on each display server (servers.py): a game played from
the prompt to the next level, the game-over screen, the line's editing keys, Alt+Enter both
ways and in a burst, AltGr on a German layout, keys held across a change of focus, the click
that brings the window to the front, the pointer over a bar, the display's refresh rate, and
the window's request to the compositor where windows have one. After each input a case waits
at most a few seconds for the picture to show it, so pictures that stop coming fail.

A case that cannot exist on a server is marked in NOT_ON with the reason and reported as a
skip. The programs choose their renderer themselves, as for a player.

Usage: test_servers.py --server xvfb|xorg|sway|xwayland PATH/TO/grazer8|grazer32 [unittest options]
"""

import math
import sys
import time

import case
import flows
import moves
import servers
from game import GameLost
from oracle import (CONTINUE, DEATH, HEIGHT, PROMPT, START_SCREEN, WIDTH, disc_pixels,
                    ideal_box, near, picture_rect)
from shot import WindowShot
from x11 import E2EFailure, wait_settled

SERVER = None  # set by main() from --server
SCREEN = (1280, 720)  # wider than 4:3: the full-screen picture has bars left and right
FULL = picture_rect(*SCREEN)  # (160, 0, 960, 720): 1.5 screen pixels a pixel, sharp from 2x
SHOWN = 5.0  # seconds an input has to show in the picture
SKIPPED = 77  # the status of a run that could only skip (SKIP_RETURN_CODE in CMakeLists.txt)

# The refresh rate each display reports: the beat the program keeps to where there is one.
# Xwayland gives its output a CVT mode of the output's size: 59.86 Hz at 1280 x 720.
RATE = {"xvfb": 0.0, "xorg": 59.86, "sway": 60.0, "xwayland": 59.86}

# Cases that cannot exist on a server, with the reason.
NOT_ON = {
    "test_window_asks_no_compositor_to_stand_aside": {
        "sway": "X only: _NET_WM_BYPASS_COMPOSITOR is a property of X11 windows; Wayland "
                "windows have none"},
}


def full_screen_point(x, y):
    """The screen point over the middle of pixel (x, y) of the drawing area in full screen; a
    pixel beyond the area's edges gives a point over a bar."""
    x0, y0, w, h = FULL
    return x0 + math.floor((x + 0.5) * w / WIDTH), y0 + math.floor((y + 0.5) * h / HEIGHT)


def start_screen(shot):
    return shot.text(1, 1, len(START_SCREEN)) == START_SCREEN


def wait_window_state(game, full, what):
    """Waits until the window is full screen (the whole screen) or a 640 x 480 window, and has
    stayed so for half a second."""
    size = SCREEN if full else (640, 480)
    state = wait_settled(lambda: (game.size(), game.fullscreen()), f"the window {what}",
                         quiet=0.5, timeout=SHOWN + 5)
    if state != (size, full):
        game.fail(f"the window {what} is {state[0]}, full screen {state[1]}; wanted {size}, "
                  f"full screen {full}")


class ServerCase(case.GameTestCase):
    """A session of the server named on the command line for each class; games as a player
    starts them."""

    layout = "us"

    @classmethod
    def setUpClass(cls):
        cls.session = servers.open_session(SERVER, layout=cls.layout, screen=SCREEN)

    def setUp(self):
        super().setUp()
        reason = NOT_ON.get(self._testMethodName, {}).get(SERVER)
        if reason:
            self.skipTest(reason)

    def launch(self, program=None):
        game = self.session.launch(program or case.PROGRAM, checks_way_in=self.first_game,
                                   own_renderer=True)
        self.games.append(game)
        return game


class Cases(ServerCase):
    def test_the_display_reports_its_refresh_rate(self):
        self.assertAlmostEqual(self.session.refresh_rate(), RATE[SERVER], delta=0.005)

    @case.replay_if_lost
    def test_play_through_to_the_next_level(self):
        game = self.launch()
        white = game.colour["white"]
        shot = game.wait_text(1, 1, PROMPT, colour=white, timeout=10)
        self.assertEqual(shot.text(2).strip(), "", "nothing but the prompt is shown")
        game.type("1.0")
        game.wait_text(1, 1, PROMPT + "1.0", colour=white, timeout=SHOWN)
        game.key("Return")
        shot = game.wait_text(1, 1, START_SCREEN, colour=white, timeout=SHOWN)
        self.assertEqual(shot.text(2).strip(), "", "the start screen is one line")

        game.move(320, 240)
        game.key("space")
        shot = game.wait_text(1, 52, "Peta-blast", timeout=SHOWN)
        # With nothing pressed the pictures go on: the enemies move.
        game.wait_for(lambda s: s.px != shot.px, "a picture after the first of play", timeout=1)
        for x, y in [(150, 400), (520, 120), (320, 240)]:
            game.move(x, y)
            game.wait_player(x, y, timeout=SHOWN)

        first, _ = moves.blast(game)
        self.assertTrue(first.shows(2, 52, "CHARGING", game.colour["charging"]),
                        "CHARGING beside the first rings\n" + first.summary())

        moves.graze(game, lambda s: s.text(1, 1, 17) == "Level 1 Finished!",
                    "level 1 to finish", timeout=40)
        game.wait_text(2, 1, CONTINUE + " 2", timeout=SHOWN)
        game.key("space")
        _, target = moves.wait_next_level(game, 75)
        self.assertEqual(target, 175, "the target of level 2 at difficulty 1")
        game.key("Escape")
        self.assertEqual(game.wait_exit(SHOWN), 0)

    def test_game_over_screen_waits_for_a_key_and_ends_with_status_0(self):
        game = self.launch()
        # Difficulty 20: 200 enemies at 1010 px/s and 2 MegaChow, bitten at once.
        game.start_play("20", at=(320, 240), wait_for_hud=False)
        shot = game.wait_text(1, 1, DEATH, timeout=10)
        self.assertEqual(shot.text(2).strip(), "", "row 2 of the game-over screen")
        game.click(320, 240)
        game.stays(lambda s: s.text(1, 1, len(DEATH)) == DEATH and game.alive(),
                   "the game-over screen after a mouse click", duration=0.3)
        game.key("space")
        self.assertEqual(game.wait_exit(SHOWN), 0)

    def test_editing_keys_at_the_prompt(self):
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        # The keys, and the line then shown (no cursor is drawn: moves show in the next edit).
        for keys, line in [
            (["2", "4", "6", "8"], "2468"),
            (["Left", "Left", "5"], "24568"),
            (["Home", "Delete"], "4568"),
            (["End", "BackSpace"], "456"),
            (["Home", "Right", "period"], "4.56"),
            (["Escape"], ""),
            (["3"], "3"),
        ]:
            for key in keys:
                game.key(key)
            want = (PROMPT + line).rstrip()
            game.wait_for(lambda s: s.top_line() == want, f"{want!r} after {'+'.join(keys)}",
                          timeout=SHOWN, describe=lambda s: repr(s.top_line()))
        game.key("Return")
        game.wait_text(1, 1, START_SCREEN, timeout=SHOWN)
        game.key("Escape")  # passes the start screen
        game.wait_text(1, 52, "Peta-blast", timeout=SHOWN)
        game.key("Escape")
        self.assertEqual(game.wait_exit(SHOWN), 0)

    def test_alt_enter_switches_full_screen_and_back(self):
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        game.type("7")
        prompt = game.wait_text(1, 1, PROMPT + "7", timeout=SHOWN)  # unchanging until a key
        game.chord("Alt_L", "Return")
        wait_window_state(game, True, "after Alt+Enter")
        game.wait_for(lambda s: s.shows(prompt, FULL),
                      f"the prompt sharply scaled into {FULL}, black bars around it",
                      timeout=SHOWN, grab=lambda: WindowShot.of(game),
                      describe=lambda s: s.fault(prompt, FULL) or "bars that are not black")
        game.chord("Alt_L", "Return")
        wait_window_state(game, False, "after a second Alt+Enter")
        game.wait_for(lambda s: s.px == prompt.px, "the prompt with its 7 as it was, nothing "
                      "typed by Alt+Enter", timeout=SHOWN, describe=lambda s: repr(s.top_line()))
        game.type("2")
        game.wait_text(1, 1, PROMPT + "72", timeout=SHOWN)

    def test_burst_of_alt_enter_keeps_the_prompt_and_its_text(self):
        # Each switch blocks the window for a while; presses that come meanwhile may be merged,
        # but the count decides the state and none ends the line.
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        game.type("7")
        shown = PROMPT + "7"
        game.wait_text(1, 1, shown, timeout=SHOWN)
        full = False
        for presses in (50, 51, 1):
            game.burst(("Alt_L", "Return"), presses)
            full ^= presses % 2 == 1
            wait_window_state(game, full, f"after a burst of {presses} Alt+Enter")
            if not full:
                game.wait_for(lambda s: s.top_line() == shown.rstrip(),
                              f"{shown!r} alone after {presses} Alt+Enter", timeout=SHOWN,
                              describe=lambda s: repr(s.top_line()))
                self.assertEqual(game.last.text(2).strip(), "", "the line has not ended")
        game.type("2")
        game.wait_text(1, 1, shown + "2", timeout=SHOWN)
        game.key("Return")
        game.wait_text(1, 1, START_SCREEN, timeout=SHOWN)

    def test_keys_held_across_focus_stay_unseen_until_pressed_again(self):
        # Coming back with a key still held, as with Alt+Tab, must not pass the start screen;
        # Alt is one of them, although SDL says it is down when the focus arrives.
        game = self.launch()
        game.enter_difficulty("1")
        flows.keys_held_elsewhere_stay_unseen(
            game, (["Alt_L"], ["a"], ["Shift_L", "Control_L"]), self.session.focus_elsewhere,
            lambda: self.session.focus_back(game), timeout=SHOWN)

    def test_the_click_that_brings_the_window_to_the_front_counts(self):
        # The window manager may hand the focus over on the press and pass the press on, or
        # give the focus just after it: either way the click passes the start screen.
        for attempt in range(3):
            game = self.launch()
            game.enter_difficulty("1")
            self.session.focus_elsewhere()
            time.sleep(0.4)  # the game has heard of the focus leaving
            game.stays(start_screen, "the start screen while another window has the focus",
                       0.2)
            game.click(320 + 40 * attempt, 240)
            game.wait_text(1, 52, "Peta-blast", timeout=3)
            game.close()

    # The enemies may end the game meanwhile, or a chow the level.
    @case.replay_if_lost
    def test_pointer_over_a_bar_holds_the_disc_on_the_field_edge(self):
        game = self.launch()
        game.enter_difficulty("1")
        game.chord("Alt_L", "Return")  # full screen; the key also passes the start screen
        wait_window_state(game, True, "after Alt+Enter")
        # Drawing-area pixels (those beyond the edges lie over the bars) and the disc there.
        for point, disc in [((320, 240), (320, 240)), ((-40, 240), (0, 240)),
                            ((700, 100), (639, 100)), ((-1, 479), (0, 479)),
                            ((200, 300), (200, 300))]:
            game.point(*full_screen_point(*point))
            ideal = ideal_box(disc_pixels(*disc, 10), FULL)

            def found(s):
                box = s.bars_black(FULL) and s.green_box()
                return box if box and near(box, ideal) else None

            try:
                game.wait_for(found, f"the disc at {disc} for the pointer at {point}",
                              timeout=SHOWN, grab=lambda: WindowShot.of(game),
                              describe=lambda s: f"green in {s.green_box()}, bars "
                                                 f"{'black' if s.bars_black(FULL) else 'not'}")
            except E2EFailure:
                # The game-over and level screens show no disc.
                if WindowShot.of(game).box(game.colour["player"]) is None:
                    raise GameLost(f"no player's disc while waiting for it at {disc}")
                raise
        game.key("Escape")  # ends the program from full screen as from a window
        self.assertEqual(game.wait_exit(SHOWN), 0)

    def test_window_asks_no_compositor_to_stand_aside(self):
        # _NET_WM_BYPASS_COMPOSITOR = 1 turns some desktops' compositing off for the whole
        # screen while the window is open; a window must not ask it. Full screen may.
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)

        def asked():
            return self.session.display.prop(game.window, "_NET_WM_BYPASS_COMPOSITOR")

        self.assertIn(asked(), (None, [0]), "_NET_WM_BYPASS_COMPOSITOR of the window")
        game.chord("Alt_L", "Return")
        wait_window_state(game, True, "after Alt+Enter")
        game.chord("Alt_L", "Return")
        wait_window_state(game, False, "after a second Alt+Enter")
        game.wait_text(1, 1, PROMPT, timeout=SHOWN)
        self.assertIn(asked(), (None, [0]),
                      "_NET_WM_BYPASS_COMPOSITOR of the window back from full screen")


class GermanLayoutCases(ServerCase):
    layout = "de"

    def test_altgr_types_its_character_and_alone_is_a_key(self):
        # AltGr+Q types '@' here; Q alone is q; AltGr alone is a key of the key table, which
        # passes the start screen.
        game = self.launch()
        flows.right_alt_with_q(self, game, lambda: game.chord("ISO_Level3_Shift", "q"), "@",
                               lambda: game.key("ISO_Level3_Shift"), timeout=SHOWN)


def main():
    global SERVER
    if len(sys.argv) < 3 or sys.argv[1] != "--server" or sys.argv[2] not in servers.NAMES:
        sys.exit(f"usage: {sys.argv[0]} --server {'|'.join(servers.NAMES)} "
                 "PATH/TO/grazer8|grazer32 [unittest options]")
    SERVER = sys.argv[2]
    del sys.argv[1:3]
    case.main(skip_status=SKIPPED)


if __name__ == "__main__":
    main()
