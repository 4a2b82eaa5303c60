#!/usr/bin/env python3
"""The game window on a desktop: a resized window shows the page scaled (whole multiples when
they fit, black bars, nearest-neighbour pixels), the pointer maps through the scale, Alt+Enter
switches full screen and back; and what one present costs at those sizes.

Runs on a 1920 x 1080 screen, so a window of 1280 x 960 and a full screen at 2x fit on it.

Usage: test_desktop.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import array
import os
import subprocess
import time

import case
from oracle import DEATH, HEIGHT, HUD_BOTTOM, PROMPT, START_SCREEN, WIDTH, disc_pixels
from session import Game, GameLost, XSession
from shot import Shot, centre, save_png
from x11 import wait_until

SCREEN = (1920, 1080)
FULL = (320, 60, 1280, 960)  # where the area lies in full screen
MEGACHOW_LINE = "MegaChow: 50 out of: 75"  # level 1 at difficulty 1, nothing eaten yet


class BigScreen(XSession):
    """The harness's X session on a 1920 x 1080 screen instead of its 1024 x 768."""

    screen = SCREEN


class WindowShot:
    """The whole window as 0xRRGGBB values, row by row."""

    def __init__(self, pixels, width, height, taken):
        self.px, self.width, self.height, self.taken = pixels, width, height, taken

    def count(self, colour):
        return self.px.count(colour)

    def box(self, colour):
        """(left, top, right, bottom) around the pixels of the colour; None when there are none."""
        rows = [y for y in range(self.height)
                if colour in self.px[y * self.width:(y + 1) * self.width]]
        if not rows:
            return None
        lefts, rights = [], []
        for y in rows:
            row = self.px[y * self.width:(y + 1) * self.width]
            lefts.append(row.index(colour))
            rights.append(self.width - 1 - row[::-1].index(colour))
        return min(lefts), rows[0], max(rights), rows[-1]

    def bars_black(self, rect):
        """Everything outside the rectangle (x, y, w, h) is black."""
        x0, y0, w, h = rect
        width = self.width

        def black(a, b):
            return self.px[a:b].count(0) == b - a

        return (black(0, y0 * width) and black((y0 + h) * width, self.height * width)
                and all(black(y * width, y * width + x0)
                        and black(y * width + x0 + w, (y + 1) * width)
                        for y in range(y0, y0 + h)))

    def area(self, rect):
        """The drawing area read back as a 640 x 480 Shot from a rectangle that shows it at a
        whole multiple k; None when a k x k block of the rectangle is not of one colour."""
        x0, y0, w, h = rect
        k = w // WIDTH
        assert (w, h) == (k * WIDTH, k * HEIGHT), rect
        out = array.array("I")
        for y in range(HEIGHT):
            first = (y0 + k * y) * self.width + x0
            row = self.px[first:first + w]
            if any(self.px[first + i * self.width:first + i * self.width + w] != row
                   for i in range(1, k)):
                return None
            sampled = row[0::k]
            if any(row[j::k] != sampled for j in range(1, k)):
                return None
            out.extend(sampled)
        return Shot(out, self.taken)

    def shows(self, page, rect):
        """The rectangle shows the 640 x 480 `page` (a Shot) resampled by nearest neighbour and
        everything around it is black. Off the whole multiples, a window pixel may come from a
        page pixel one away from the ideal one (the renderer steps in fixed point), but never
        from a blend."""
        if not self.bars_black(rect):
            return False
        x0, y0, w, h = rect
        if w % WIDTH == 0:
            area = self.area(rect)
            return area is not None and area.px == page.px
        columns = [(2 * u + 1) * WIDTH // (2 * w) for u in range(w)]
        for v in range(h):
            sy = (2 * v + 1) * HEIGHT // (2 * h)
            first = (y0 + v) * self.width + x0
            row = self.px[first:first + w]
            ideal = array.array("I", (page.px[sy * WIDTH + c] for c in columns))
            if row == ideal:
                continue
            for u, colour in enumerate(row):
                if colour != ideal[u] and colour not in {
                        page.at(min(max(columns[u] + dx, 0), WIDTH - 1),
                                min(max(sy + dy, 0), HEIGHT - 1))
                        for dx in (-1, 0, 1) for dy in (-1, 0, 1)}:
                    return False
        return True

    def summary(self):
        return f"  the whole window, {self.width}x{self.height}"

    def save_png(self, path):
        save_png(path, self.px, self.width, self.height)
        return path


class ScaledGame(Game):
    """A game whose window may have any size: grabs of the whole window, input in window
    points."""

    def resize(self, width, height):
        self.session.xdotool("windowsize", "--sync", self.window, width, height)
        self.wait_size(width, height)

    def wait_size(self, width, height, origin=None):
        what = f"a {width}x{height} window" + (f" at {origin}" if origin else "")
        wait_until(lambda: self.size() == (width, height) and (
            origin is None or self.x.origin(self.window) == origin), 5, what)
        self.origin = self.x.origin(self.window)

    def grab_window(self):
        self._check_alive("while grabbing")
        w, h = self.size()
        self.last = WindowShot(self.x.grab(self.window, w, h), w, h, time.monotonic())
        return self.last

    def wait_window(self, check, what, timeout=5.0, describe=None):
        """Grabs the whole window until check(shot) is truthy; returns (shot, value)."""
        time.sleep(0.012)  # what was just done shows after the next 10 ms tick at the soonest
        return self.wait_for(check, what, timeout, describe=describe, grab=self.grab_window)

    def wait_area(self, rect, check, what, timeout=5.0):
        """Waits until the window shows the drawing area in rect at a whole multiple, black
        around it, and check(area shot) holds; returns the area shot."""
        def found(s):
            area = s.bars_black(rect) and s.area(rect)
            if area and check(area):
                return area
            if area and area.text(1, 1, len(DEATH)) == DEATH:
                raise GameLost(f"the enemies ended the game before {what}")
            return None

        def describe(s):
            if not s.bars_black(rect):
                return "bars that are not black"
            area = s.area(rect)
            if area is None:
                return f"blocks of {rect[2] // WIDTH} x {rect[2] // WIDTH} of several colours"
            greens = ", ".join(f"{len(b)} green pixels around {centre(b)}"
                               for b in area.blobs(self.colour["player"]))
            return f"row 1 {area.text(1, 1, 40)!r}; {greens or 'no green pixels'}"

        return self.wait_window(found, what, timeout, describe)[1]

    def stays_area(self, rect, check, what, duration):
        """Fails if the area in rect stops satisfying check at any grab during `duration`."""
        end = time.monotonic() + duration
        while time.monotonic() < end:
            self.wait_area(rect, check, what + " to stay", timeout=0)
            time.sleep(0.01)

    def point(self, x, y):
        """Moves the pointer to point (x, y) of the window."""
        self.session.xdotool("mousemove", self.origin[0] + x, self.origin[1] + y)

    def move_off_window(self):
        w, h = self.size()
        corners = [(0, 0), (SCREEN[0] - 1, 0), (0, SCREEN[1] - 1),
                   (SCREEN[0] - 1, SCREEN[1] - 1)]
        centre = (self.origin[0] + w // 2, self.origin[1] + h // 2)
        x, y = max(corners, key=lambda c: abs(c[0] - centre[0]) + abs(c[1] - centre[1]))
        self.session.xdotool("mousemove", x, y)


def corner_remnant():
    """What shows of the player's disc drawn at (-1, -1), the pointer read as outside: the
    pixels of its quarter below text row 1, whose cells paint over the rest."""
    return {p for p in disc_pixels(-1, -1, 10) if p[1] >= 8}


def near(box, ideal):
    """Each edge of the box within a window pixel of the ideal one."""
    return all(abs(a - b) <= 1 for a, b in zip(box, ideal))


class DesktopTest(case.GameTestCase):
    session_class = BigScreen
    game_class = ScaledGame

    @case.replay_if_lost
    def test_resized_window_shows_the_page_scaled(self):
        game = self.launch()
        cases = [
            ((1280, 960), (0, 0, 1280, 960)),  # 2x exactly
            ((1500, 1000), (110, 20, 1280, 960)),  # 2x with bars on all sides
            ((1000, 500), (180, 10, 640, 480)),  # 1x: 2x does not fit the height
            ((600, 400), (33, 0, 533, 400)),  # below 1x: the largest 4:3 fit, bars left, right
            ((500, 700), (0, 162, 500, 375)),  # the same, bars above and below
        ]
        if self.first_game:
            # 2x would be 960 rows, more than 80 % of the screen's 1080.
            self.assertEqual(game.size(), (640, 480))
        game.enter_difficulty("1")
        if self.first_game:
            page = game.grab()  # the start screen: it stays as it is until a key
            for size, rect in cases:
                game.resize(*size)
                game.wait_window(lambda s: s.shows(page, rect),
                                 f"the start screen scaled into {rect} of a {size} window")

        # In play at 2x: the HUD line cell for cell and the chows as whole discs.
        game.resize(1280, 960)
        game.move_off_window()
        game.key("space")
        c = game.colour
        area = game.wait_area((0, 0, 1280, 960),
                              lambda a: a.shows(1, 1, MEGACHOW_LINE, c["text"]),
                              f"{MEGACHOW_LINE!r} at 2x")
        self.assertGreaterEqual(len(area.exact_discs(c["chow"], 5, HUD_BOTTOM)), 5)

        # Below 1x in play, the edges of the area show. The charged bar (x 500-639 of rows
        # 0-7) ends on its right edge and starts on its top row; the disc under the pointer at
        # the last window pixel of the area reaches its right and bottom edges. The other edges
        # of the two fall within a window pixel of where they scale to.
        yellow, green = c["charged_bar"], c["player"]
        for size, (x0, y0, w, h) in cases[-2:]:
            game.resize(*size)
            game.point(x0 + w - 1, y0 + h - 1)
            cx, cy = (w - 1) * WIDTH // w, (h - 1) * HEIGHT // h  # the pixel it reads
            bar_edges = (x0 + 500 * w / WIDTH, y0, x0 + w - 1, y0 + 8 * h / HEIGHT - 1)
            disc_edges = (x0 + (cx - 10) * w / WIDTH, y0 + (cy - 10) * h / HEIGHT, x0 + w - 1,
                          y0 + h - 1)

            def edges_fit(s):
                bar, disc = s.box(yellow), s.box(green)
                return (bar and disc and near(bar, bar_edges) and near(disc, disc_edges)
                        and bar[1:3] == (y0, x0 + w - 1) and disc[2:] == (x0 + w - 1, y0 + h - 1)
                        and s.count(yellow) == (bar[2] - bar[0] + 1) * (bar[3] - bar[1] + 1))

            game.wait_window(edges_fit, f"the charged bar about {bar_edges} and the disc about "
                                        f"{disc_edges} in a {size} window",
                             describe=lambda s: f"the bar {s.box(yellow)}, the disc "
                                                f"{s.box(green)}")

    @case.replay_if_lost
    def test_pointer_maps_through_the_scale_and_the_bars_read_outside(self):
        game = self.launch()
        game.enter_difficulty("1")
        game.resize(1500, 1000)
        rect = (110, 20, 1280, 960)  # 2x, bars of 110 left and right, 20 above and below
        game.key("space")
        green = game.colour["player"]
        for x, y in [(320, 240), (150, 400), (520, 120)]:
            game.point(110 + 2 * x + 1, 20 + 2 * y + 1)
            game.wait_area(rect, game.player_at(x, y), f"the player's disc at ({x}, {y})")
            self.assertEqual(game.last.count(green), 4 * 333, "the disc in window pixels")

        # The first and last window points over the area, each with its neighbour over a bar.
        remnant = corner_remnant()
        for inside, disc, bar in [((110, 501), (0, 240), (109, 501)),
                                  ((1389, 501), (639, 240), (1390, 501)),
                                  ((751, 21), (320, 0), (751, 19)),
                                  ((751, 979), (320, 479), (751, 980))]:
            game.point(*inside)
            game.wait_area(rect, game.player_at(*disc),
                           f"the disc at {disc} for window point {inside}")
            game.point(*bar)
            game.wait_area(rect, lambda a: a.pixels_of(green) == remnant,
                           f"the disc at (-1, -1) for window point {bar} over a bar")

    @case.replay_if_lost
    def test_alt_enter_switches_to_full_screen_and_back(self):
        game = self.launch()
        prompt = game.wait_text(1, 1, PROMPT, timeout=10)  # unchanging until a key
        game.resize(1000, 500)
        window = (180, 10, 640, 480)
        # At the prompt, where nothing moves: full screen shows the page at 2x with bars (3x
        # does not fit the height), and leaving it gives back the window of before. Alt+Enter
        # types nothing into the line.
        if self.first_game:
            for size, origin, rect in [(SCREEN, (0, 0), FULL), ((1000, 500), None, window)]:
                game.chord("alt", "Return")
                game.wait_size(*size, origin=origin)
                game.wait_window(lambda s: s.shows(prompt, rect),
                                 f"the prompt unchanged in {rect} of a {size} window")

        # Back in the window the bars read as outside, as before.
        game.type("1")
        game.key("Return")
        game.wait_area(window, lambda a: a.text(1, 1, len(START_SCREEN)) == START_SCREEN,
                       "the start screen")
        game.key("space")
        game.point(50, 250)
        game.wait_area(window, lambda a: a.pixels_of(game.colour["player"]) == corner_remnant(),
                       "the disc at (-1, -1) with the pointer over a bar")
        game.point(180 + 100, 10 + 200)
        game.wait_area(window, game.player_at(100, 200), "the disc at (100, 200)")

    @case.replay_if_lost
    def test_full_screen_holds_the_pointer_on_the_area(self):
        game = self.launch()
        game.enter_difficulty("1")
        game.chord("alt", "Return")  # also passes the start screen
        game.wait_size(*SCREEN, origin=(0, 0))
        # Screen points over the bars give the nearest edge of the area.
        for (sx, sy), disc in [((100, 500), (0, 220)), ((1919, 1079), (639, 479)),
                               ((800, 30), (240, 0)), ((900, 1070), (290, 479)),
                               ((320 + 2 * 200 + 1, 60 + 2 * 300 + 1), (200, 300)),
                               ((1919, 600), (639, 270))]:
            game.point(sx, sy)
            game.wait_area(FULL, game.player_at(*disc),
                           f"the disc at {disc} for screen point ({sx}, {sy})")
        game.stays_area(FULL, game.player_at(639, 270), "the clamped disc", duration=0.2)
        game.key("Escape")  # ends the program from full screen as from the window
        self.assertEqual(game.wait_exit(), 0)

    def test_present_cost(self):
        # Prints what one present costs at 1x, 2x and on the whole 1920 x 1080 screen through
        # the software renderer, as the presentation bench next to the programs measures it.
        bench = os.path.join(os.path.dirname(os.path.abspath(case.PROGRAM)), "bench",
                             "grazer_present_bench")
        if not os.access(bench, os.X_OK):
            self.skipTest(f"{bench} not built (configure with -DGRAZER_BENCH=ON)")
        env = self.session.env()
        env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", SDL_VIDEODRIVER="x11")
        done = subprocess.run([bench, "--quick"], env=env, capture_output=True, text=True,
                              timeout=60)
        print(f"\n{done.stdout}{done.stderr}", flush=True)
        self.assertEqual(done.returncode, 0)
        rows = [line.split()[0] for line in done.stdout.splitlines() if "-bit" in line]
        self.assertEqual(rows, ["640x480"] * 2 + ["1280x960"] * 2 + ["1920x1080"] * 2)


if __name__ == "__main__":
    case.main()
