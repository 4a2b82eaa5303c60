#!/usr/bin/env python3
"""The game window on a desktop: a resized window shows the page in the largest 4:3 fit with
black bars (square nearest-neighbour pixels at whole multiples, sharp scaling between them),
the pointer maps through the scale and shows over the bars, Alt+Enter switches full screen and
back, the window carries the game's icon; and what one present costs at those sizes.

Runs on a 1920 x 1080 screen, so a window of 1280 x 960 and a full screen fit on it. Reads the
pointer's shape from the X server through libXfixes (Debian: libxfixes3).

Usage: test_desktop.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import math
import os
import subprocess
import time

import case
from oracle import (HEIGHT, HUD_BOTTOM, PROMPT, START_SCREEN, WIDTH, corner_remnant, disc_pixels,
                    ideal_box, near, picture_rect)
from scaled import ScaledGame
from session import BigScreen
from shot import read_png_argb
from x11 import wait_until

SCREEN = BigScreen.screen
FULL = picture_rect(*SCREEN)  # (240, 0, 1440, 1080): 2.25 screen pixels a pixel
MEGACHOW_LINE = "MegaChow: 50 out of: 75"  # level 1 at difficulty 1, nothing eaten yet


class DesktopTest(case.GameTestCase):
    session_class = BigScreen
    game_class = ScaledGame

    def launch(self, program=None, renderer=None):
        """A game in a window of any size; `renderer` names the SDL render driver to run in
        place of the software one the harness asks for."""
        extra = {"SDL_RENDER_DRIVER": renderer} if renderer else None
        game = ScaledGame(self.session, program or case.PROGRAM, checks_way_in=self.first_game,
                          extra_env=extra)
        self.games.append(game)
        return game

    @case.replay_if_lost
    def test_resized_window_shows_the_page_scaled(self):
        game = self.launch()
        if self.first_game:
            # 2x would be 960 rows, more than 80 % of the screen's 1080.
            self.assertEqual(game.size(), (640, 480))
        game.enter_difficulty("1")
        cases = [
            ((1280, 960), (0, 0, 1280, 960)),  # 2x exactly
            ((1280, 720), (160, 0, 960, 720)),  # sharp from 2x, bars left and right
            ((1000, 1000), (0, 125, 1000, 750)),  # sharp from 2x, bars above and below
            ((1500, 1000), (84, 0, 1332, 999)),  # sharp from 3x, the odd row of bar below
            ((1000, 500), (168, 1, 664, 498)),  # sharp from 2x, just above the page's size
            ((600, 400), (34, 0, 532, 399)),  # below the page: linear from the page itself
            ((500, 700), (0, 162, 500, 375)),
        ]
        if self.first_game:
            page = game.grab()  # the start screen: it stays as it is until a key
            for size, rect in cases:
                game.resize(*size)
                game.wait_window(lambda s: s.shows(page, rect),
                                 f"the start screen scaled into {rect} of a {size} window",
                                 describe=lambda s: s.fault(page, rect) or "bars that are not black")

        # In play at 2x: the HUD line cell for cell and the chows as whole discs.
        game.resize(1280, 960)
        game.move_off_window()
        game.key("space")
        c = game.colour
        area = game.wait_area((0, 0, 1280, 960),
                              lambda a: a.shows(1, 1, MEGACHOW_LINE, c["text"]),
                              f"{MEGACHOW_LINE!r} at 2x")
        self.assertGreaterEqual(len(area.exact_discs(c["chow"], 5, HUD_BOTTOM)), 5)

        # Below the page's size in play, the edges of the area show. The charged bar (x
        # 500-639 of rows 0-7) ends on its right edge and starts on its top row; the disc under
        # the pointer at the last window pixel of the area reaches its right and bottom edges.
        # The other edges of the two fall within a window pixel of where they scale to.
        yellow = c["charged_bar"]
        for size, rect in cases[-2:]:
            x0, y0, w, h = rect
            game.resize(*size)
            game.point(x0 + w - 1, y0 + h - 1)
            cx, cy = (w - 1) * WIDTH // w, (h - 1) * HEIGHT // h  # the pixel it reads
            bar_edges = ideal_box([(500, 0), (639, 7)], rect)
            disc_edges = ideal_box(disc_pixels(cx, cy, 10), rect)

            def edges_fit(s):
                bar, disc = s.box(yellow), s.green_box()
                return (bar and disc and near(bar, bar_edges) and near(disc, disc_edges)
                        and bar[1:3] == (y0, x0 + w - 1) and disc[2:] == (x0 + w - 1, y0 + h - 1)
                        and s.count(yellow) == (bar[2] - bar[0] + 1) * (bar[3] - bar[1] + 1))

            game.wait_window(edges_fit, f"the charged bar about {bar_edges} and the disc about "
                                        f"{disc_edges} in a {size} window",
                             describe=lambda s: f"the bar {s.box(yellow)}, the disc "
                                                f"{s.green_box()}")

    @case.replay_if_lost
    def test_pointer_maps_through_the_scale_and_the_bars_read_outside(self):
        game = self.launch()
        game.enter_difficulty("1")
        game.key("space")
        remnant = corner_remnant()
        cases = [
            # window, picture, and window points over the area's first and last pixels, each
            # with its neighbour over a bar
            ((1280, 720), (160, 0, 960, 720),
             [((160, 360), (0, 240), (159, 360)), ((1119, 360), (639, 240), (1120, 360))]),
            ((1000, 1000), (0, 125, 1000, 750),
             [((500, 125), (320, 0), (500, 124)), ((500, 874), (320, 479), (500, 875))]),
        ]
        for size, rect, edges in cases:
            game.resize(*size)
            x0, y0, w, h = rect
            for x, y in [(320, 240), (150, 400), (520, 120)]:
                # the window point over the middle of the page pixel
                px, py = x0 + int((x + 0.5) * w / WIDTH), y0 + int((y + 0.5) * h / HEIGHT)
                game.point(px, py)
                box = game.wait_disc(rect, disc_pixels(x, y, 10),
                                     f"the disc at ({x}, {y}) in a {size} window")
                centre = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
                self.assertLessEqual(math.dist(centre, (px, py)), w / WIDTH,
                                     f"the disc {box} centred on the pointer at {(px, py)}")
            game.wait_cursor(False, "the pointer hidden over the drawing area")
            for inside, disc, bar in edges:
                game.point(*inside)
                game.wait_disc(rect, disc_pixels(*disc, 10),
                               f"the disc at {disc} for window point {inside}")
                game.wait_cursor(False, f"the pointer hidden at window point {inside}")
                game.point(*bar)
                game.wait_disc(rect, remnant,
                               f"the disc at (-1, -1) for window point {bar} over a bar")
                game.wait_cursor(True, f"the pointer shown at window point {bar} over a bar")

    @case.replay_if_lost
    def test_alt_enter_switches_to_full_screen_and_back(self):
        game = self.launch()
        prompt = game.wait_text(1, 1, PROMPT, timeout=10)  # unchanging until a key
        game.resize(1000, 482)
        window = (180, 1, 640, 480)  # the page's own size, bars on all four sides
        # At the prompt, where nothing moves: full screen shows the page in the 4:3 fit with
        # bars, sharply scaled, and leaving it gives back the window of before. Alt+Enter types
        # nothing into the line.
        if self.first_game:
            for size, origin, rect in [(SCREEN, (0, 0), FULL), ((1000, 482), None, window)]:
                game.chord("alt", "Return")
                game.wait_size(*size, origin=origin)
                game.wait_window(lambda s: s.shows(prompt, rect),
                                 f"the prompt unchanged in {rect} of a {size} window",
                                 describe=lambda s: s.fault(prompt, rect) or "bars not black")

        # Back in the window the bars read as outside, as before.
        game.type("1")
        game.key("Return")
        game.wait_area(window, lambda a: a.text(1, 1, len(START_SCREEN)) == START_SCREEN,
                       "the start screen")
        game.key("space")
        game.point(50, 250)
        game.wait_area(window, lambda a: a.pixels_of(game.colour["player"]) == corner_remnant(),
                       "the disc at (-1, -1) with the pointer over a bar")
        game.point(180 + 100, 1 + 200)
        game.wait_area(window, game.player_at(100, 200), "the disc at (100, 200)")

    @case.replay_if_lost
    def test_full_screen_holds_the_pointer_on_the_area(self):
        game = self.launch()
        game.enter_difficulty("1")
        game.chord("alt", "Return")  # also passes the start screen
        game.wait_size(*SCREEN, origin=(0, 0))
        # Screen points over the bars give the nearest edge of the area.
        for (sx, sy), disc in [((100, 500), (0, 222)), ((1919, 1079), (639, 479)),
                               ((800, 30), (248, 13)), ((900, 1070), (293, 475)),
                               ((691, 676), (200, 300)), ((1919, 600), (639, 266))]:
            game.point(sx, sy)
            game.wait_disc(FULL, disc_pixels(*disc, 10),
                           f"the disc at {disc} for screen point ({sx}, {sy})")
        end = time.monotonic() + 0.2
        while time.monotonic() < end:
            game.wait_disc(FULL, disc_pixels(639, 266, 10), "the clamped disc to stay",
                           timeout=0)
            time.sleep(0.01)
        game.key("Escape")  # ends the program from full screen as from the window
        self.assertEqual(game.wait_exit(), 0)

    def test_accelerated_renderer_scales_as_sharply(self):
        # Where there is a GPU the program runs SDL's OpenGL renderer, and the sharp scale's
        # whole multiple is a render target on the GPU; here Mesa's software rasteriser stands
        # in for it. The picture must be the same sharp one.
        game = self.launch(renderer="opengl")
        with open(f"/proc/{game.proc.pid}/maps") as f:
            self.assertIn("libGL", f.read(), "the program runs OpenGL")
        game.enter_difficulty("1")
        page = game.grab()
        for size, rect in [((1280, 720), (160, 0, 960, 720)),
                           ((1500, 1000), (84, 0, 1332, 999))]:
            game.resize(*size)
            game.wait_window(lambda s: s.shows(page, rect),
                             f"the start screen scaled into {rect} of a {size} window",
                             describe=lambda s: s.fault(page, rect) or "bars that are not black")

    def test_window_has_the_game_icon(self):
        # The icon is compiled into the program: the window manager reads it from the window's
        # _NET_WM_ICON, as width, height and 0xAARRGGBB pixels, the same as the PNG installed.
        game = self.launch()
        png = os.path.join(os.path.dirname(os.path.abspath(case.PROGRAM)), "icons", "64",
                           "grazer.png")
        pixels, w, h = read_png_argb(png)
        icon = wait_until(lambda: self.session.display.prop(game.window, "_NET_WM_ICON"),
                          5, "the window's _NET_WM_ICON")
        self.assertEqual(icon[:2], [w, h])
        self.assertEqual([v & 0xFFFFFFFF for v in icon[2:2 + w * h]], pixels)
        self.assertIn(0xFF00FF00, pixels, "the player's disc in the icon")

    def test_present_cost(self):
        # Prints what one present costs through the program's own presenter at 1x, 2x, a
        # 1280 x 720 window and the whole 1920 x 1080 screen, on the renderer the program
        # chooses here, as the presentation bench of this edition measures it.
        bench = os.path.join(os.path.dirname(os.path.abspath(case.PROGRAM)), "bench",
                             f"grazer_present_bench{self.depth}")
        if not os.access(bench, os.X_OK):
            self.skipTest(f"{bench} not built (configure with -DGRAZER_BENCH=ON)")
        env = self.session.env()
        env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", SDL_VIDEODRIVER="x11")
        env.pop("SDL_RENDER_DRIVER", None)
        done = subprocess.run([bench, "--quick"], env=env, capture_output=True, text=True,
                              timeout=60)
        print(f"\n{done.stdout}{done.stderr}", flush=True)
        self.assertEqual(done.returncode, 0)
        rows = [line.split()[:6] for line in done.stdout.splitlines() if " at " in line]
        self.assertEqual(rows, [
            ["640x480", "640x480", "640x480", "at", "0,0", "nearest"],
            ["1280x960", "1280x960", "1280x960", "at", "0,0", "nearest"],
            ["1280x720", "1280x720", "960x720", "at", "160,0", "sharp"],
            ["1920x1080", "1920x1080", "1440x1080", "at", "240,0", "sharp"],
            ["full", "screen", "1920x1080", "1440x1080", "at", "240,0"],
        ])


if __name__ == "__main__":
    case.main()
