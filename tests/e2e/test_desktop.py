#!/usr/bin/env python3
"""The game window on a desktop: a resized window shows the page in the largest 4:3 fit with
black bars (square nearest-neighbour pixels at whole multiples, sharp scaling between them),
the pointer maps through the scale and shows over the bars, Alt+Enter switches full screen and
back, the window carries the game's icon; and what one present costs at those sizes.

Runs on a 1920 x 1080 screen, so a window of 1280 x 960 and a full screen fit on it. Reads the
pointer's shape from the X server through libXfixes (Debian: libxfixes3).

Usage: test_desktop.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import array
import ctypes
import ctypes.util
import math
import os
import subprocess
import time
import zlib

import case
from oracle import DEATH, HEIGHT, HUD_BOTTOM, PROMPT, START_SCREEN, WIDTH, disc_pixels
from session import Game, GameLost, XSession
from shot import Shot, centre, save_png
from x11 import E2EFailure, XFree, wait_until

SCREEN = (1920, 1080)
FULL = (240, 0, 1440, 1080)  # where the area lies in full screen: 2.25 screen pixels a pixel
MEGACHOW_LINE = "MegaChow: 50 out of: 75"  # level 1 at difficulty 1, nothing eaten yet


def sharp_axis(size, page):
    """For each window pixel along one axis of a picture `size` long, the page pixels its colour
    may come from and the weight of the second: nearest neighbour up to the smallest whole
    multiple k at least as large, then linear with centred samples down to `size`. A sample
    within a hair of a boundary may fall either way, so both sides count then."""
    k = -(-size // page)
    big = k * page
    out = []
    for u in range(size):
        s = min(max((u + 0.5) * big / size - 0.5, 0), big - 1)
        near = set()
        for t in (s - 0.02, s + 0.02):
            t = min(max(t, 0), big - 1)
            near.update((int(t) // k, min(int(t) + 1, big - 1) // k))
        first = int(s)
        weight = s - first if first // k != min(first + 1, big - 1) // k else 0.0
        out.append((sorted(near), weight))
    return out


def channels(colour):
    return colour >> 16 & 255, colour >> 8 & 255, colour & 255


def within(colour, sources):
    """Each channel of the colour lies between those of the sources (one step of rounding)."""
    got = channels(colour)
    spans = list(zip(*map(channels, sources)))
    return all(min(c) - 1 <= g <= max(c) + 1 for g, c in zip(got, spans))


def sharp_fault(px, width, rect, page):
    """Why the window pixels px (`width` a row) do not show the 640 x 480 `page` sharply in
    rect; None when they do. A pixel whose samples all fall in one page pixel is that pixel's
    colour exactly; any other lies between the colours it is sampled from, and where two
    sources differ clearly and the weight is near the middle it is a blend of them, not one of
    them (which would be plain nearest neighbour)."""
    x0, y0, w, h = rect
    xs, ys = sharp_axis(w, WIDTH), sharp_axis(h, HEIGHT)
    first_x = [c[0][0] for c in xs]
    pure_us = [u for u in range(w) if len(xs[u][0]) == 1]
    blend_us = [u for u in range(w) if len(xs[u][0]) > 1]
    for v, (rows, wy) in enumerate(ys):
        start = (y0 + v) * width + x0
        got = px[start:start + w]
        lines = [page.px[r * WIDTH:(r + 1) * WIDTH] for r in rows]
        one = lines[0][0]
        if all(line.count(one) == WIDTH for line in lines):  # a row of one colour, often black
            if got.count(one) == w:
                continue
            u = next(u for u in range(w) if got[u] != one)
            return f"window pixel ({x0 + u}, {y0 + v}) is {got[u]:06x}, not {one:06x}"
        ideals = [array.array("I", map(line.__getitem__, first_x)) for line in lines]
        todo = blend_us + [u for u in pure_us if any(i[u] != got[u] for i in ideals)]
        for u in todo:
            colour = got[u]
            cols, wx = xs[u]
            sources = [page.px[r * WIDTH + c] for r in rows for c in cols]
            if len(rows) == 1 and len(cols) == 1:
                return (f"window pixel ({x0 + u}, {y0 + v}) is {colour:06x}, not page pixel "
                        f"{(cols[0], rows[0])}'s {sources[0]:06x}")
            if not within(colour, sources):
                return (f"window pixel ({x0 + u}, {y0 + v}) is {colour:06x}, outside the "
                        f"colours {[f'{c:06x}' for c in sources]} of page pixels {cols} x {rows}")
            # One axis blended halfway between two clearly different colours: a blend it must be.
            halfway = ((len(rows) == 1 and len(cols) == 2 and 0.25 <= wx <= 0.75)
                       or (len(cols) == 1 and len(rows) == 2 and 0.25 <= wy <= 0.75))
            if halfway and colour in sources and max(
                    abs(a - b) for a, b in zip(channels(sources[0]), channels(sources[-1]))) >= 64:
                return (f"window pixel ({x0 + u}, {y0 + v}) is {colour:06x}, one of "
                        f"{[f'{c:06x}' for c in sources]} unblended, as nearest neighbour gives")
    return None


def ideal_box(pixels, rect):
    """Where page pixels land in the window: (left, top, right, bottom) as real numbers."""
    x0, y0, w, h = rect
    xs = [p[0] for p in pixels]
    ys = [p[1] for p in pixels]
    return (x0 + min(xs) * w / WIDTH, y0 + min(ys) * h / HEIGHT,
            x0 + (max(xs) + 1) * w / WIDTH - 1, y0 + (max(ys) + 1) * h / HEIGHT - 1)


def greenish(colour):
    """The player's green, or mostly it, as a blend at the disc's edge gives."""
    return colour >> 8 & 255 >= 0x80 and colour >> 16 & 255 < 0x80


# The pointer's shape as the X server shows it, through the XFixes extension.
_xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort),
                ("yhot", ctypes.c_ushort), ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong)), ("atom", ctypes.c_ulong),
                ("name", ctypes.c_char_p)]


_xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_int)]
_xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)
_xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]


def cursor_shown(display):
    """Whether the pointer shows on the screen: its current image has an opaque pixel. A hidden
    pointer is an image with none."""
    major, minor = ctypes.c_int(4), ctypes.c_int(0)
    _xfixes.XFixesQueryVersion(display.d, ctypes.byref(major), ctypes.byref(minor))
    image = _xfixes.XFixesGetCursorImage(display.d)
    if not image:
        raise E2EFailure("XFixesGetCursorImage failed")
    try:
        img = image.contents
        return any(img.pixels[i] >> 24 & 255 for i in range(img.width * img.height))
    finally:
        XFree(ctypes.cast(image, ctypes.c_void_p))


def read_png_argb(path):
    """The pixels of an 8-bit RGBA PNG without filters (as the icon tool writes them), as
    0xAARRGGBB values, with its width and height."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat, size = 8, b"", None
    while at < len(data):
        n = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            size = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw = zlib.decompress(idat)
    w, h = size
    out = []
    for y in range(h):
        row = raw[y * (4 * w + 1):(y + 1) * (4 * w + 1)]
        assert row[0] == 0, "a filtered PNG row"
        out += [row[1 + 4 * x + 3] << 24 | row[1 + 4 * x] << 16 | row[2 + 4 * x] << 8
                | row[3 + 4 * x] for x in range(w)]
    return out, w, h


LEVEL_1_FINISHED = "Level 1 Finished!"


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
        """The rectangle shows the 640 x 480 `page` (a Shot) and everything around it is black:
        exactly, pixel for pixel, at a whole multiple; sharply scaled elsewhere."""
        return self.bars_black(rect) and self.fault(page, rect) is None

    def fault(self, page, rect):
        """Why the rectangle does not show the page; None when it does."""
        if rect[2] % WIDTH == 0:
            area = self.area(rect)
            return None if area is not None and area.px == page.px else "not the page exactly"
        return sharp_fault(self.px, self.width, rect, page)

    def green_box(self):
        """(left, top, right, bottom) around the player's green and its blends at the edges;
        None when no pixel is green."""
        pure = self.box(0x00FF00)
        if pure is None:
            return None
        left, top, right, bottom = pure
        grow = True
        while grow:  # take in the blended rim, however wide
            grow = False
            for x, y in [(left - 1, None), (right + 1, None), (None, top - 1), (None, bottom + 1)]:
                if x is not None and 0 <= x < self.width and any(
                        greenish(self.px[r * self.width + x]) for r in range(top, bottom + 1)):
                    left, right, grow = min(left, x), max(right, x), True
                if y is not None and 0 <= y < self.height and any(
                        greenish(c) for c in self.px[y * self.width + left:
                                                     y * self.width + right + 1]):
                    top, bottom, grow = min(top, y), max(bottom, y), True
        return left, top, right, bottom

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
            if area and area.text(1, 1, len(LEVEL_1_FINISHED)) == LEVEL_1_FINISHED:
                # The player at (-1, -1) grazes a chow that lies under the corner.
                raise GameLost(f"a chow under the corner finished level 1 before {what}")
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

    def wait_disc(self, rect, pixels, what, timeout=5.0):
        """Waits until the bars are black and the player's green covers where the page pixels
        land in the window, each edge within a window pixel; returns its box. Any other green
        in the window widens the box and fails the check."""
        ideal = ideal_box(pixels, rect)

        def found(s):
            box = s.bars_black(rect) and s.green_box()
            return box if box and near(box, ideal) else None

        def describe(s):
            bars = "black" if s.bars_black(rect) else "not black"
            return (f"green in {s.green_box()}, bars {bars}; wanted about "
                    f"{tuple(round(v, 1) for v in ideal)}")

        try:
            return self.wait_window(found, what, timeout, describe)[1]
        except E2EFailure:
            if self.last is not None and self.last.box(0x00FF00) is None:
                raise GameLost(f"no player's disc while waiting for {what}")
            raise

    def wait_cursor(self, shown, what, timeout=5.0):
        """Waits until the X server shows the pointer, or hides it."""
        wait_until(lambda: cursor_shown(self.x) == shown, timeout, what)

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
        if self.first_game:
            page = game.grab()  # the start screen: it stays as it is until a key
            cases = [
                ((1280, 960), (0, 0, 1280, 960)),  # 2x exactly
                ((1280, 720), (160, 0, 960, 720)),  # sharp from 2x, bars left and right
                ((1000, 1000), (0, 125, 1000, 750)),  # sharp from 2x, bars above and below
                ((1500, 1000), (84, 0, 1332, 999)),  # sharp from 3x, the odd row of bar below
                ((1000, 500), (168, 1, 664, 498)),  # sharp from 2x, just above the page's size
                ((600, 400), (34, 0, 532, 399)),  # below the page: linear from the page itself
                ((500, 700), (0, 162, 500, 375)),
            ]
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
