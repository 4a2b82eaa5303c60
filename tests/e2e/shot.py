"""One grab of the 640 x 480 drawing area read as pixels, text cells and discs, a grab of the
whole window at any size, and PNG files through Pillow: the writing of a failure's evidence and
the reading of the icons. Used by session.py, moves.py, the tests and the tools."""

import array
import time

import numpy
from PIL import Image

from oracle import (DISC, FONT, GLYPH_CHAR, HEIGHT, UNKNOWN, WIDTH, disc_pixels, greenish,
                    sharp_fault)


def save_png(path, px, width, height):
    """Writes 0xRRGGBB pixels, row by row, as an RGB PNG."""
    words = numpy.asarray(px, dtype=numpy.uint32).reshape(height, width, 1)
    rgb = (words >> numpy.array([16, 8, 0], dtype=numpy.uint32)) & 0xFF
    Image.fromarray(rgb.astype(numpy.uint8), "RGB").save(path)


def read_png_argb(path):
    """The pixels of a PNG as 0xAARRGGBB values, row by row, with its width and height."""
    with Image.open(path) as image:
        rgba = numpy.asarray(image.convert("RGBA"), dtype=numpy.uint32)
    height, width = rgba.shape[:2]
    argb = rgba[..., 3] << 24 | rgba[..., 0] << 16 | rgba[..., 1] << 8 | rgba[..., 2]
    return argb.ravel().tolist(), width, height


def centre(pixels):
    """The centre of the bounding box of a set of (x, y) pixels."""
    xs = [p[0] for p in pixels]
    ys = [p[1] for p in pixels]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


class Shot:
    """The 640 x 480 drawing area as 0xRRGGBB values, row by row."""

    def __init__(self, pixels, taken):
        self.px = pixels  # array('I') of WIDTH * HEIGHT
        self.taken = taken

    def at(self, x, y):
        return self.px[y * WIDTH + x]

    def count(self, colour, x0=0, y0=0, x1=WIDTH - 1, y1=HEIGHT - 1):
        """Pixels of the colour in the box, corners included and clipped to the screen."""
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, WIDTH - 1), min(y1, HEIGHT - 1)
        return sum(self.px[y * WIDTH + x0:y * WIDTH + x1 + 1].count(colour)
                   for y in range(y0, y1 + 1))

    def pixels_of(self, colour, x0=0, y0=0, x1=WIDTH - 1, y1=HEIGHT - 1):
        found = set()
        for y in range(max(y0, 0), min(y1, HEIGHT - 1) + 1):
            row = self.px[y * WIDTH:(y + 1) * WIDTH]
            if colour in row:
                found.update((x, y) for x in range(max(x0, 0), min(x1, WIDTH - 1) + 1)
                             if row[x] == colour)
        return found

    def colours(self, x0=0, y0=0, x1=WIDTH - 1, y1=HEIGHT - 1):
        seen = set()
        for y in range(max(y0, 0), min(y1, HEIGHT - 1) + 1):
            seen.update(self.px[y * WIDTH + max(x0, 0):y * WIDTH + min(x1, WIDTH - 1) + 1])
        return seen

    # Text cells -------------------------------------------------------------------------------

    def cell(self, row, col):
        """(character, foreground) of a text cell; the character is UNKNOWN when the cell is not
        one glyph in one colour on black. A blank cell gives (' ', None)."""
        x0, y0 = 8 * (col - 1), 8 * (row - 1)
        fg, bits = None, []
        for y in range(y0, y0 + 8):
            line = 0
            for x, v in enumerate(self.px[y * WIDTH + x0:y * WIDTH + x0 + 8]):
                if v:
                    if fg is None:
                        fg = v
                    elif v != fg:
                        return UNKNOWN, None
                    line |= 0x80 >> x
            bits.append(line)
        return GLYPH_CHAR.get(tuple(bits), UNKNOWN), fg

    def text(self, row, col=1, length=None):
        """The characters of `length` cells from (row, col); to the end of the row by default."""
        if length is None:
            length = 81 - col
        return "".join(self.cell(row, c)[0] for c in range(col, min(col + length, 81)))

    def text_colours(self, row, col, length):
        """The foreground colours of the non-blank cells."""
        return {fg for c in range(col, col + length) for fg in [self.cell(row, c)[1]] if fg}

    def cell_is(self, row, col, char, colour):
        """Exactly the glyph of `char` in `colour` on black, pixel for pixel."""
        glyph = FONT[ord(char)]
        x0, y0 = 8 * (col - 1), 8 * (row - 1)
        return all(self.at(x0 + x, y0 + y) == (colour if glyph[y] & (0x80 >> x) else 0)
                   for y in range(8) for x in range(8))

    def shows(self, row, col, string, colour):
        return all(self.cell_is(row, col + i, ch, colour) for i, ch in enumerate(string))

    # Discs on the field ------------------------------------------------------------------------

    def blobs(self, colour, y0=0):
        """Connected areas of the colour from pixel row y0 down: a list of pixel sets."""
        left = self.pixels_of(colour, 0, y0)
        out = []
        while left:
            seed = left.pop()
            blob, todo = {seed}, [seed]
            while todo:
                x, y = todo.pop()
                for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if n in left:
                        left.remove(n)
                        blob.add(n)
                        todo.append(n)
            out.append(blob)
        return out

    def discs(self, colour, r, y0=0):
        """The areas of the colour gathered into the discs of radius r they are pieces of: a
        disc cut in two by another drawn over it is one disc, not two areas."""
        groups = []
        for blob in self.blobs(colour, y0):
            for group in groups:
                xs = [p[0] for p in group] + [p[0] for p in blob]
                ys = [p[1] for p in group] + [p[1] for p in blob]
                if max(xs) - min(xs) <= 2 * r and max(ys) - min(ys) <= 2 * r:
                    group |= blob
                    break
            else:
                groups.append(set(blob))
        return groups

    def disc_centres(self, colour, y0=0):
        """Centres (of the bounding boxes) of the areas of the colour."""
        return [centre(b) for b in self.blobs(colour, y0)]

    def exact_discs(self, colour, r, y0=0):
        """Areas of the colour that are exactly the game's disc of radius r."""
        return [c for c in map(centre, (b for b in self.blobs(colour, y0)
                                        if len(b) == len(DISC[r])))
                if disc_pixels(c[0], c[1], r) == self.pixels_of(colour, c[0] - r, c[1] - r,
                                                                c[0] + r, c[1] + r)]

    # Saving ------------------------------------------------------------------------------------

    def save_png(self, path):
        save_png(path, self.px, WIDTH, HEIGHT)
        return path

    def summary(self):
        return "\n".join(f"  row {r}: {self.text(r).rstrip()!r}" for r in (1, 2, 3))

    def top_line(self):
        """Text row 1 as read, trailing blanks dropped: what names a screen."""
        return self.text(1, 1, 80).rstrip()


class WindowShot:
    """The whole window as 0xRRGGBB values, row by row."""

    def __init__(self, pixels, width, height, taken):
        self.px, self.width, self.height, self.taken = pixels, width, height, taken

    @classmethod
    def of(cls, game):
        """A grab of the game's whole window at its size (on X or Wayland: its window_shot())."""
        width, height, pixels = game.window_shot()
        return cls(pixels, width, height, time.monotonic())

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
