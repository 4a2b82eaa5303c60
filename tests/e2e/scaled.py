"""A game in an X window of any size (ScaledGame): input in window points, and waits on grabs
of the whole window. Used by test_desktop.py and test_picture.py."""

import time

from game import GameLost
from oracle import DEATH, LEVEL_1_FINISHED, WIDTH, ideal_box, near
from shot import centre
from x11 import E2EFailure, wait_until
from x_game import XGame


class ScaledGame(XGame):
    """A game whose window may have any size: point() takes window points; grab_window() and
    the waits below read the whole window."""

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
