#!/usr/bin/env python3
"""The game's screens in a real X server: from the prompt into play, losing, finishing level 1.

Usage: test_rules.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import case
import moves
from oracle import CONTINUE, DEATH


class RulesTest(case.GameTestCase):
    def test_lost_game_shows_the_death_message_and_a_key_ends_it(self):
        game = self.launch()
        # Difficulty 20: 200 enemies at 1010 px/s and 2 MegaChow; the parked pointer is bitten
        # at once.
        game.start_play("20", at=(320, 240), wait_for_hud=False)
        shot = game.wait_text(1, 1, DEATH, timeout=10)
        self.assertEqual(shot.text(1, len(DEATH) + 1).strip(), "", "row 1 after the message")
        self.assertEqual(shot.text(2).strip(), "", "row 2 of the game-over screen")

        game.click(320, 240)
        game.stays(lambda s: s.text(1, 1, len(DEATH)) == DEATH and game.alive(),
                   "the game-over screen after a mouse click", duration=0.3)
        game.key("space")
        self.assertEqual(game.wait_exit(5), 0)

    def finish_level_1(self):
        """A game at difficulty 1 grazed up to the level-finished screen (75 MegaChow)."""
        def graze_through():
            game = self.launch()
            game.start_play("1")
            moves.graze(game, lambda s: s.text(1, 1, 17) == "Level 1 Finished!",
                        "level 1 to finish")
            return game

        game = self.in_fresh_games(graze_through)
        shot = game.wait_text(2, 1, CONTINUE + " 2")
        self.assertEqual(shot.text(1, 18).strip(), "", "row 1 after 'Level 1 Finished!'")
        self.assertEqual(shot.text(2, len(CONTINUE) + 3).strip(), "", "row 2 after the level")
        self.assertEqual(shot.text(3).strip(), "", "row 3 of the level-finished screen")
        return game

    def wait_for_level_2(self, game):
        shot, target = moves.wait_next_level(game, 75)
        self.assertEqual(target, 175, "the target of level 2 at difficulty 1")
        return shot

    def test_level_finished_screen_continues_on_a_key(self):
        game = self.finish_level_1()
        game.stays(lambda s: s.text(1, 1, 17) == "Level 1 Finished!",
                   "the level-finished screen while no key is pressed", duration=0.3)
        game.key("space")
        self.wait_for_level_2(game)

    def test_level_finished_screen_continues_on_a_click_that_fires_no_blast(self):
        game = self.finish_level_1()
        game.click(320, 240)
        self.wait_for_level_2(game)
        # With 75 MegaChow a blast could go off; the click that passed the screen must not.
        game.stays(lambda s: not s.text(2, 52, 8).startswith("CHARGING"),
                   "the charged display after the click", duration=0.5)


if __name__ == "__main__":
    case.main()
