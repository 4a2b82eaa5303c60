#!/usr/bin/env python3
"""The picture the window sends only where the page changed: on a 3840 x 2160 screen in full
screen the sharp scale is the one the rule gives; and in play, after many pictures of small
changes, the window is the whole sharp picture of the page it shows, the player's disc at its
new place and nothing of it left where it was.

Usage: test_picture.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import array
import time

import case
from game import GameLost
from oracle import (DEATH, HEIGHT, PROMPT, WIDTH, disc_pixels, picture_rect, sharp_axis,
                    sharp_fault)
from scaled import ScaledGame
from session import BigScreen, XSession
from shot import Shot


class FourKScreen(XSession):
    screen = (3840, 2160)


def pure_pixels(start, size, page):
    """For each page pixel along one axis, a window pixel that shows its colour alone (the
    middle one of those whose samples all fall in it), by the oracle's sharp axis."""
    alone = [[] for _ in range(page)]
    for u, (sources, _) in enumerate(sharp_axis(size, page)):
        if len(sources) == 1:
            alone[sources[0]].append(u)
    missing = [p for p, us in enumerate(alone) if not us]
    assert not missing, f"page pixels {missing[:5]} have no window pixel of their own at {size}"
    return [start + us[len(us) // 2] for us in alone]


def page_of(shot, rect):
    """The page the window shows in rect, read from the window pixels that show one page pixel
    each: what a whole sharp picture of it must match everywhere else."""
    x0, y0, w, h = rect
    columns = pure_pixels(x0, w, WIDTH)
    out = array.array("I")
    for y in pure_pixels(y0, h, HEIGHT):
        row = y * shot.width
        out.extend(shot.px[row + c] for c in columns)
    return Shot(out, shot.taken)


class FourKTest(case.GameTestCase):
    session_class = FourKScreen
    game_class = ScaledGame

    def test_full_screen_at_3840_by_2160_is_sharp(self):
        game = self.launch()
        # The window opens at 3x, the largest whole multiple within 80 % of the screen: there
        # the page reads back exactly.
        window = (0, 0, 1920, 1440)
        game.wait_size(1920, 1440)
        prompt = game.wait_window(
            lambda s: (a := s.area(window)) is not None and a.text(1, 1, len(PROMPT)) == PROMPT
            and a, "the prompt at 3x", timeout=10)[1]
        game.chord("alt", "Return")
        game.wait_size(3840, 2160, origin=(0, 0))
        rect = (480, 0, 2880, 2160)  # sharp from 5x
        game.wait_window(lambda s: s.shows(prompt, rect),
                         f"the prompt sharply scaled into {rect} of the full screen",
                         timeout=10, describe=lambda s: s.fault(prompt, rect) or "bars not black")


class PictureTest(case.GameTestCase):
    session_class = BigScreen
    game_class = ScaledGame

    def whole_after_small_changes(self, game, rect, path, what):
        """Moves the player's disc along `path` (page pixels) one small step a picture, then
        waits for a grab where the disc is whole at the last place, no other green shows, and
        the whole window is the sharp picture of the page it shows, black around it."""
        x0, y0, w, h = rect

        def point(x, y):  # the window point over the middle of page pixel (x, y)
            return x0 + int((x + 0.5) * w / WIDTH), y0 + int((y + 0.5) * h / HEIGHT)

        for x, y in path:
            game.point(*point(x, y))
            time.sleep(0.02)  # about one picture a step
        x, y = path[-1]
        green = game.colour["player"]
        disc = disc_pixels(x, y, 10)
        faults = []

        def whole(s):
            if not s.bars_black(rect):
                faults.append("bars not black")
                return None
            page = page_of(s, rect)
            if page.text(1, 1, len(DEATH)) == DEATH:
                seen = f" (before it: {faults[-1]})" if faults else ""
                raise GameLost(f"the enemies ended the game before {what}{seen}")
            shown = page.pixels_of(green)
            if shown != disc:
                faults.append(f"{len(shown - disc)} green pixels off the disc at {(x, y)}, "
                              f"{len(disc - shown)} of it missing")
                if not shown:
                    raise GameLost(f"no player's disc while waiting for {what}")
                return None
            fault = sharp_fault(s.px, s.width, rect, page)
            if fault:
                faults.append(fault)
            return fault is None

        game.wait_window(whole, what, timeout=3,
                         describe=lambda s: faults[-1] if faults else "nothing")

    @case.replay_if_lost
    def test_after_small_changes_the_window_is_the_whole_picture_in_full_screen(self):
        game = self.launch()
        game.enter_difficulty("1")
        game.chord("alt", "Return")  # also passes the start screen
        game.wait_size(*BigScreen.screen, origin=(0, 0))
        # Down and right a pixel or two a picture, then back up: the disc's old places overlap
        # its new ones, and each step's edge falls in a different place of the scale.
        path = [(200 + i, 150 + i // 2) for i in range(0, 60, 2)]
        path += [(260 - i, 180 - i) for i in range(0, 40, 3)]
        self.whole_after_small_changes(game, picture_rect(*BigScreen.screen), path,
                                       "the whole sharp picture after small changes")

    @case.replay_if_lost
    def test_after_small_changes_the_window_is_the_whole_picture_in_a_window(self):
        game = self.launch()
        game.enter_difficulty("1")
        game.key("space")
        game.resize(1280, 720)  # 960 x 720 at (160, 0): sharp from 2x
        path = [(400 - 3 * i, 300 - i) for i in range(25)]
        self.whole_after_small_changes(game, (160, 0, 960, 720), path,
                                       "the whole sharp picture after small changes")


if __name__ == "__main__":
    case.main()
