#!/usr/bin/env python3
"""What a frame of play shows in a real X server: the field, the player's disc, the HUD texts,
the frame counter (grazer8 only) and the blast rings.

Usage: test_hud.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import re

import case
import moves
from oracle import HUD_BOTTOM


class HudTest(case.GameTestCase):
    # Chows may lie anywhere, also under the corner where the player then stands: the first
    # frame then shows the 10 MegaChow of that first contact.
    @case.replay_if_lost(also=("MegaChow: 60 out of: 75",))
    def test_field_and_hud_at_the_start_of_level_1(self):
        game = self.launch()
        c = game.colour
        game.enter_difficulty("1")
        game.move_outside()  # no chow under the player: MegaChow stays at its start value
        game.key("space")

        shot = game.wait_text(1, 1, "MegaChow: 50 out of: 75", colour=c["text"])
        # Below the HUD rows (the red "READY!" is there): 10 chows, 10 enemies, a few may
        # overlap or be cut by the HUD, and an enemy over a chow may cut it in two.
        field = HUD_BOTTOM
        self.assertLessEqual(len(shot.discs(c["chow"], 5, field)), 10, "chows")
        self.assertGreaterEqual(len(shot.exact_discs(c["chow"], 5, field)), 5, "chow discs")
        self.assertLessEqual(len(shot.discs(c["enemy"], 6, field)), 10, "enemies")
        self.assertGreaterEqual(len(shot.exact_discs(c["enemy"], 6, field)), 3, "enemy discs")

        game.wait_text(1, 52, "Peta-blast", colour=c["text"])
        game.wait_text(2, 54, "READY!", colour=c["ready"], timeout=3)  # blinks 1 s on, 1 s off
        bar = c["charged_bar"]
        game.wait_for(lambda s: s.count(bar, 500, 0, 639, 7) == 140 * 8 and s.count(bar) == 1120,
                      "the charged bar from x = 500 to the right edge of rows 0-7",
                      describe=lambda s: f"{s.count(bar, 500, 0, 639, 7)} bar pixels, "
                                         f"{s.count(bar)} in all")

    # The player stands at the corner meanwhile, where a chow may end the level.
    @case.replay_if_lost(also=("Level 1 Finished!",))
    def test_frame_counter(self):
        game = self.launch()
        game.enter_difficulty("1")
        game.move_outside()
        game.key("space")
        shot = game.wait_text(1, 52, "Peta-blast")
        if self.depth == 32:
            game.stays(lambda s: s.count(game.colour["text"], 0, 16, 639, 23) == 0,
                       "an empty text row 3 (no frame counter)", duration=1.5)
            return
        self.assertTrue(shot.text(3, 1, 7).startswith("FPS: 0"), shot.summary())
        shot, count = game.wait_for(
            lambda s: re.match(r"FPS: ([1-9][0-9]*)(?![0-9])", s.text(3, 1, 16)),
            "a frame count above 0 on row 3", timeout=4)
        self.assertTrue(shot.shows(3, 1, count.group(0), game.colour["text"]))

    @case.replay_if_lost(also=("Level 1 Finished!",))
    def test_player_disc_follows_the_pointer(self):
        game = self.launch()
        game.start_play("1", at=(320, 240))
        for x, y in [(320, 240), (150, 400), (520, 120), (30, 450)]:
            game.move(x, y)
            game.wait_player(x, y)

    @case.replay_if_lost
    def test_blast_rings_after_a_left_click(self):
        game = self.launch()
        game.start_play("1", at=(320, 240))
        first, most = moves.blast(game)
        # The frame of the rings shows the blast recharging: the rings last 0.22 s of its 4 s.
        self.assertTrue(first.shows(2, 52, "CHARGING", game.colour["charging"]),
                        "CHARGING beside the first rings\n" + first.summary())
        if self.depth == 8:
            self.assertEqual(most, 1, "one red disc of radius 120")
        else:
            self.assertGreaterEqual(most, 3, "rings graded from red outside to yellow inside")


if __name__ == "__main__":
    case.main()
