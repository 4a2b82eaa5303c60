#!/usr/bin/env python3
"""The program's spine in a real X server: window, prompt, start screen, play, close, Escape.

Usage: test_spine.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import os

import case
from oracle import PROMPT, START_SCREEN, mega_chow


class SpineTest(case.GameTestCase):
    def test_window_title_and_drawing_area(self):
        game = self.launch()
        self.assertEqual(game.title(), os.path.basename(case.PROGRAM))
        self.assertEqual(game.size(), (640, 480))

    def test_the_renderer_of_its_own_choice_draws_without_rasteriser_threads(self):
        # As a player starts it: no SDL_RENDER_DRIVER. Under Xvfb OpenGL is a software
        # rasteriser, so the program must take SDL's software renderer and start no GL threads.
        game = self.session.launch(case.PROGRAM, own_renderer=True)
        self.games.append(game)
        game.start_play("1", at=(300, 200))
        game.move(340, 260)
        game.wait_player(340, 260, "the player's disc following the pointer")
        threads = game.thread_names()
        self.assertIn("game", threads, "the game thread is named")
        gl = [t for t in threads if t.startswith(("llvmpipe", "softpipe", "swrast"))]
        self.assertEqual(gl, [], "rasteriser threads of a software OpenGL")

    def test_the_beep_without_a_sound_device_is_silent_on_the_terminal(self):
        # No sound device here; SDL picks its real drivers, whose libraries would print about it.
        game = self.session.launch(case.PROGRAM, extra_env={"SDL_AUDIODRIVER": None})
        self.games.append(game)
        game.wait_text(1, 1, PROMPT, timeout=10)
        game.type("12")
        game.key("Delete")  # at the end of the text: the beep
        game.key("BackSpace")
        game.wait_text(1, 1, PROMPT + "1 ")
        game.key("Return")
        game.wait_text(1, 1, START_SCREEN)
        game.key("Escape")
        game.close()
        with open(game.stderr_path, "rb") as f:
            self.assertEqual(f.read().decode(errors="replace"), "", "what the program printed")

    def test_prompt_start_screen_play_close_and_escape(self):
        game = self.launch()
        white = game.colour["white"]

        # The prompt on row 1 in white, with the typed difficulty after it.
        shot = game.wait_text(1, 1, PROMPT, colour=white, timeout=10)
        self.assertEqual(shot.text(2).strip(), "", "nothing but the prompt is shown")
        game.type("1")
        game.wait_text(1, 1, PROMPT + "1", colour=white)

        # Enter ends the line, but the start screen waits until Enter is let go.
        game.keydown("Return")
        try:
            game.stays(lambda s: s.text(1, 1, len(PROMPT) + 1) == PROMPT + "1",
                       "the prompt row while Enter is held", duration=0.4)
        finally:
            game.keyup("Return")
        shot = game.wait_text(1, 1, START_SCREEN, colour=white)
        self.assertEqual(shot.text(1, len(START_SCREEN) + 1).strip(), "")
        self.assertEqual(shot.text(2).strip(), "", "the start screen is one line")

        # A key starts the frame loop: the HUD shows.
        game.move(320, 240)
        game.key("space")
        game.wait_text(1, 52, "Peta-blast")
        game.wait_for(mega_chow, "the MegaChow line on row 1")

        # The close control and Alt+F4 are ignored: the window stays and the game goes on.
        game.close_control()
        game.chord("Alt_L", "F4")
        game.delete_window()
        game.stays(lambda s: game.window_exists() and s.text(1, 52, 10) == "Peta-blast",
                   "the game window with its HUD after the close requests", duration=0.5)
        game.move(200, 300)
        game.wait_player(200, 300, "the player's disc after the close requests")

        # Escape ends the program with status 0 and the window goes.
        game.key("Escape")
        self.assertEqual(game.wait_exit(5), 0)
        self.assertFalse(game.window_exists())


if __name__ == "__main__":
    case.main()
