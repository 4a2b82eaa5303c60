"""What the game's screen must show, worked out apart from the game: texts, colours, font,
discs, blast rings, the MegaChow line, the sharp scale. Used by the other harness modules and
the tests."""

import array
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_SOURCE = os.path.join(HERE, "..", "..", "present", "services", "font_data.cpp")

WIDTH, HEIGHT = 640, 480
HUD_BOTTOM = 24  # the first pixel row below the HUD's three text rows

# What the game prints, exactly.
PROMPT = "Difficulty? (1=easy, higher = harder)? "
START_SCREEN = "Press Any Key To Start Game! (or any mouse button ;) )"
DEATH = "YOU HAVE FAILED TO SURVIVE. YOUR CARCASS IS NOW DINNER FOR THE KILOTWERPS."
CONTINUE = "Press Any Key To Continue to Level (or any mouse button ;) )"
LEVEL_1_FINISHED = "Level 1 Finished!"

# Colours as the window shows them (0xRRGGBB), per edition.
COLOURS = {
    8: dict(white=0xFFFFFF, text=0xAAAAAA, chow=0x0000AA, enemy=0xFF0000, stunned=0xAA0000,
            player=0x00FF00, ready=0xFF0000, charging=0x0000FF, charged_bar=0xFFFF00,
            warning=0xFF0000),
    32: dict(white=0xFFFFFF, text=0xE0E0E0, chow=0x0000C0, enemy=0xFF2001, stunned=0x801001,
             player=0x00FF00, ready=0xFF0000, charging=0x0000FF, charged_bar=0xFFFF00,
             warning=0xFF0000),
}


def edition(program):
    """8 or 32, from the program's file name."""
    return 32 if os.path.basename(program).startswith("grazer32") else 8


def ring_colour(depth, r):
    """Colour of the blast ring of radius r."""
    return 0xFF0000 if depth == 8 else 0xFF0000 + (240 - 2 * r) * 256


# ---------------------------------------------------------------------------------------------
# The font.

def _load_font():
    with open(FONT_SOURCE, encoding="utf-8") as f:
        source = f.read()
    body = source[source.index("kFont8x8"):]
    rows = re.findall(r"\{\s*((?:0x[0-9A-Fa-f]{1,2}\s*,\s*){7}0x[0-9A-Fa-f]{1,2})\s*\}", body)
    if len(rows) < 256:
        raise RuntimeError(f"{FONT_SOURCE}: found {len(rows)} glyphs, expected 256")
    return [tuple(int(v, 16) for v in r.split(",")) for r in rows[:256]]


FONT = _load_font()
# Glyph bits -> character; printable ASCII wins over look-alikes (blank: 0x20, not 0x00/0xFF).
GLYPH_CHAR = {}
for _code in list(range(32, 127)) + list(range(0, 32)) + list(range(127, 256)):
    GLYPH_CHAR.setdefault(FONT[_code], chr(_code) if 32 <= _code < 127 else f"\\x{_code:02x}")
UNKNOWN = "\ufffd"


# ---------------------------------------------------------------------------------------------
# Discs.

def disc_offsets(r):
    """The (dx, dy) pixels the game's filled disc of radius r covers around its centre."""
    runs = {}

    def fill(y, a, b):
        lo, hi = runs.get(y, (a, b))
        runs[y] = (min(lo, a), max(hi, b))

    left, right = -r, r
    fill(0, left, right)
    if r > 0:
        up = down = 0
        total, step, slope, error, n = 0, 2 * r * r, 2 * r ** 3, r ** 3, r
        while n > 0:
            if error > 0:
                down += 1
                up -= 1
                total += step
                error -= total
                if error > 0:
                    fill(down, left, right)
                    fill(up, left, right)
                    continue
            left += 1
            right -= 1
            n -= 1
            slope -= step
            error += slope
            fill(down, left, right)
            fill(up, left, right)
    return frozenset((x, y) for y, (a, b) in runs.items() for x in range(a, b + 1))


DISC = {r: disc_offsets(r) for r in (5, 6, 10)}
assert [len(DISC[r]) for r in (5, 6, 10)] == [89, 121, 333], "disc oracle is wrong"


def disc_pixels(cx, cy, r):
    offsets = DISC.get(r) or disc_offsets(r)
    return {(cx + dx, cy + dy) for dx, dy in offsets
            if 0 <= cx + dx < WIDTH and 0 <= cy + dy < HEIGHT}


def corner_remnant():
    """What shows of the player's disc drawn at (-1, -1), where the pointer read as outside (or
    no pointer at all) puts it: the pixels of its quarter below text row 1, whose cells paint
    over the rest."""
    return {p for p in disc_pixels(-1, -1, 10) if p[1] >= 8}


def blast_rings(shot, depth, x, y):
    """(the number of ring colours, None) when the shot holds the blast rings around (x, y)
    exactly: every pixel of the discs from radius 120 down to the smallest ring shown in its
    ring colour, the player's disc over the centre; else (None, what is wrong)."""
    ring = {r: ring_colour(depth, r) for r in range(0, 121, 10)}
    if any(shot.at(px, py) != ring[120] for px, py in ((x - 118, y), (x + 118, y),
                                                     (x, y - 118), (x, y + 118))):
        return None, "no rings seen"
    shown = shot.colours(x - 120, y - 120, x + 120, y + 120)
    smallest = min(r for r in ring if ring[r] in shown)
    expected = {}
    for r in range(120, smallest - 1, -10):
        expected.update(dict.fromkeys(disc_pixels(x, y, r), ring[r]))
    for p in disc_pixels(x, y, 10):
        expected[p] = COLOURS[depth]["player"]
    wrong = [(p, c) for p, c in expected.items() if shot.at(*p) != c]
    if wrong:
        (px, py), c = min(wrong)
        return None, (f"rings with {len(wrong)} of {len(expected)} pixels wrong, e.g. "
                      f"({px}, {py}) is {shot.at(px, py):06x}, expected {c:06x}")
    return len({ring[r] for r in range(smallest, 121, 10)}), None


# ---------------------------------------------------------------------------------------------
# The HUD.

def mega_chow(shot):
    """(MegaChow, target) from the HUD, or None while the line is not shown."""
    m = re.match(r"MegaChow: (-?\d+) out of: (-?\d+)(?![0-9])", shot.text(1, 1, 40))
    return (int(m.group(1)), int(m.group(2))) if m else None


# ---------------------------------------------------------------------------------------------
# The sharp scale: nearest neighbour up to a whole multiple, then linear down.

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


def picture_rect(width, height):
    """Where a window of that size shows the drawing area: (x, y, w, h) of the largest 4:3
    rectangle of whole 4 x 3 steps, centred."""
    step = min(width // 4, height // 3)
    return (width - 4 * step) // 2, (height - 3 * step) // 2, 4 * step, 3 * step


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


def near(box, ideal):
    """Each edge of the box within a window pixel of the ideal one."""
    return all(abs(a - b) <= 1 for a, b in zip(box, ideal))
