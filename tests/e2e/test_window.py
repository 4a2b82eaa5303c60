#!/usr/bin/env python3
"""The window's own behaviour on a desktop: what it costs while nobody can see it.

Usage: test_window.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import time

import case
from moves import lost
from x11 import E2EFailure, wait_until


class WindowTest(case.GameTestCase):
    def test_a_minimised_window_presents_nothing(self):
        game = self.launch()
        game.start_play("1", at=(320, 240))
        game.wait_player(320, 240)
        shown = game.window_thread_cpu(1.0)
        game.session.xdotool("windowminimize", "--sync", game.window)
        wait_until(lambda: not game.window_exists(), 5, "the window to be minimised")
        time.sleep(0.2)
        hidden = game.window_thread_cpu(1.5)
        # The game thread plays on, but no picture is made for a window nobody sees: the
        # window's thread only wakes for its requests.
        self.assertLess(hidden, 1.0, f"window thread CPU while minimised (shown: {shown:.1f} %)")
        self.assertTrue(game.alive())
        game.session.xdotool("windowactivate", "--sync", game.window)
        wait_until(game.window_exists, 5, "the window to come back")

        def readable():
            try:
                return game.grab()
            except E2EFailure:  # mapped, but not yet all on the screen
                return None

        wait_until(readable, 5, "the window to be drawn again")
        # Without the focus the player stood at (-1, -1), where the enemies may have caught it
        # or a chow under the corner fed it: any of these pictures shows the window drawing.
        game.wait_for(lambda s: s.text(1, 52, 10) == "Peta-blast" or lost(s)
                      or s.top_line().startswith("Level 1 Finished!"),
                      "the HUD, the game-over text or the level screen after the window came "
                      "back")


if __name__ == "__main__":
    case.main()
