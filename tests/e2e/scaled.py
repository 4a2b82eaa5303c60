"""A game in an X window of any size (ScaledGame): the page read back through the scale, input in
page pixels or window points. Used by test_desktop.py, test_picture.py, bench/latency_bench."""

import array
import ctypes
import operator
import time

import x11
from game import GameLost
from oracle import DEATH, HEIGHT, LEVEL_1_FINISHED, WIDTH, ideal_box, near, picture_rect
from shot import Shot, centre
from x11 import E2EFailure, wait_until
from x_game import XGame


def middle(pixel, start, size, page):
    """The window pixel in the middle of those that read as page pixel `pixel` along one axis,
    where a pointer put there reads that pixel back."""
    lo = start + -(-pixel * size // page)
    hi = start + -(-(pixel + 1) * size // page) - 1
    return (lo + hi + 1) // 2 if hi >= lo else lo


def pure(start, size, page):
    """For each page pixel along one axis, a window pixel that shows its colour alone under the
    sharp scale (nearest up to the whole multiple k, then linear with centred samples): the
    middle one of those whose sample falls inside the pixel's k pixels of the multiple, or the
    nearest sample where none does (a scale below 2)."""
    k = max(1, -(-size // page))
    big = k * page
    alone = [[] for _ in range(page)]
    nearest = [None] * page
    for u in range(size):
        s = min(max((2 * u + 1) * big / (2 * size) - 0.5, 0), big - 1)
        first = int(s)
        if first // k == min(first + 1, big - 1) // k:
            alone[first // k].append(u)
        p = min(int(s + 0.5) // k, page - 1)
        if nearest[p] is None:
            nearest[p] = u
    return [start + (a[len(a) // 2] if a else (nearest[p] if nearest[p] is not None else 0))
            for p, a in enumerate(alone)]


class ScaledGame(XGame):
    """A game whose window may have any size. grab() reads the page back through the window's
    scale, each page pixel from a window pixel that shows it alone; move() takes page pixels to
    the window points over them, point() takes window points; grab_window() and the waits
    below read the whole window."""

    _geometry = None  # the window's size that _pick and _rows were made for

    def area(self):
        """Where the window shows the page now: (x, y, w, h)."""
        return picture_rect(*self.size())

    def window_point(self, x, y):
        """The window point over the middle of page pixel (x, y)."""
        ax, ay, aw, ah = self.area()
        return middle(x, ax, aw, WIDTH), middle(y, ay, ah, HEIGHT)

    def grab(self):
        self._check_alive("while grabbing")
        w, h = self.size()
        if (w, h) == (WIDTH, HEIGHT):
            return super().grab()
        ax, ay, aw, ah = self.area()
        if self._geometry != (w, h):
            self._geometry = (w, h)
            self._pick = operator.itemgetter(*[c - ax for c in pure(ax, aw, WIDTH)])
            self._rows = pure(ay, ah, HEIGHT)
        # Only the rows read, one by one: a whole 4K window is a fifth of a second to fetch.
        out = array.array("I")
        for y in self._rows:
            image = x11.XGetImage(self.x.d, self.window, ax, y, aw, 1, x11.AllPlanes, x11.ZPixmap)
            if not image:
                raise E2EFailure(f"XGetImage of row {y} of window {self.window:#x} failed")
            try:
                data = bytearray(ctypes.string_at(image.contents.data, 4 * aw))
            finally:
                x11.XDestroyImage(image)
            data[3::4] = bytes(aw)  # the pad byte of the 24-bit visual
            out.extend(self._pick(array.array("I", data)))
        self.last = Shot(out, time.monotonic())
        return self.last

    def move(self, x, y):
        self.pointer = (x, y)
        u, v = self.window_point(x, y)
        self.session.xdotool("mousemove", self.origin[0] + u, self.origin[1] + v)

    def point(self, x, y):
        """Moves the pointer to point (x, y) of the window."""
        self.session.xdotool("mousemove", self.origin[0] + x, self.origin[1] + y)

    def move_off_window(self):
        w, h = self.size()
        sw, sh = self.session.screen
        corners = [(0, 0), (sw - 1, 0), (0, sh - 1), (sw - 1, sh - 1)]
        mid = (self.origin[0] + w // 2, self.origin[1] + h // 2)
        x, y = max(corners, key=lambda c: abs(c[0] - mid[0]) + abs(c[1] - mid[1]))
        self.session.xdotool("mousemove", x, y)

    # The window's size ----------------------------------------------------------------------

    def resize(self, width, height):
        self.session.xdotool("windowsize", "--sync", self.window, width, height)
        self.wait_size(width, height)

    def wait_size(self, width, height, origin=None):
        what = f"a {width}x{height} window" + (f" at {origin}" if origin else "")
        wait_until(lambda: self.size() == (width, height) and (
            origin is None or self.x.origin(self.window) == origin), 5, what)
        self.origin = self.x.origin(self.window)

    # Waits on the whole window --------------------------------------------------------------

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
        wait_until(lambda: self.x.cursor_shown() == shown, timeout, what)
