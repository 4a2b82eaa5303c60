"""The end-to-end harness every e2e test shares: it runs the real grazer8 / grazer32 in an X
server of its own (Xvfb + openbox), drives it with real XTEST input and reads the window back.

Needs only the Python standard library, ctypes with libX11, and the programs Xvfb, openbox and
xdotool (Debian: xvfb openbox xdotool).

Running the tests (from the repository root):

    cmake -S . -B build-e2e -DCMAKE_BUILD_TYPE=Release
    cmake --build build-e2e -j8 --target grazer8 grazer32
    ctest --test-dir build-e2e -L e2e -j6 --output-on-failure      # the whole suite

One test file by hand, for one program, optionally one case, with the usual unittest options:

    tests/e2e/test_spine.py build-e2e/grazer8
    tests/e2e/test_hud.py build-e2e/grazer32 HudTest.test_blast_rings -v

Each test class starts its own Xvfb on a free display (-displayfd), so tests run in parallel
safely. When a test fails, the last grab of the window is saved as a PNG and its path printed;
the files go to $E2E_ARTIFACTS (ctest sets build-e2e/tests/e2e/artifacts), or to a fresh
directory under /tmp. Set E2E_SAVE_ALL=1 to keep the last grab of passing tests too.
"""

import array
import contextlib
import ctypes
import ctypes.util
import functools
import math
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_SOURCE = os.path.join(HERE, "..", "..", "present", "services", "font_data.cpp")

WIDTH, HEIGHT = 640, 480
PROGRAM = None  # set by main() from the command line

# What the game prints, exactly.
PROMPT = "Difficulty? (1=easy, higher = harder)? "
START_SCREEN = "Press Any Key To Start Game! (or any mouse button ;) )"
DEATH = "YOU HAVE FAILED TO SURVIVE. YOUR CARCASS IS NOW DINNER FOR THE KILOTWERPS."
CONTINUE = "Press Any Key To Continue to Level (or any mouse button ;) )"

# Colours as the window shows them (0xRRGGBB), per edition.
COLOURS = {
    8: dict(white=0xFFFFFF, text=0xAAAAAA, chow=0x0000AA, enemy=0xFF0000, stunned=0xAA0000,
            player=0x00FF00, ready=0xFF0000, charging=0x0000FF, charged_bar=0xFFFF00,
            warning=0xFF0000),
    32: dict(white=0xFFFFFF, text=0xE0E0E0, chow=0x0000C0, enemy=0xFF2001, stunned=0x801001,
             player=0x00FF00, ready=0xFF0000, charging=0x0000FF, charged_bar=0xFFFF00,
             warning=0xFF0000),
}


def ring_colour(depth, r):
    """Colour of the blast ring of radius r."""
    return 0xFF0000 if depth == 8 else 0xFF0000 + (240 - 2 * r) * 256


def edition(program):
    """8 or 32, from the program's file name."""
    return 32 if os.path.basename(program).startswith("grazer32") else 8


class E2EFailure(AssertionError):
    pass


# ---------------------------------------------------------------------------------------------
# Oracles: the game's font and its disc shape.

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
_GLYPH_CHAR = {}
for _code in list(range(32, 127)) + list(range(0, 32)) + list(range(127, 256)):
    _GLYPH_CHAR.setdefault(FONT[_code], chr(_code) if 32 <= _code < 127 else f"\\x{_code:02x}")
UNKNOWN = "\ufffd"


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


# ---------------------------------------------------------------------------------------------
# One grab of the drawing area.

def save_png(path, px, width, height):
    """Writes 0xRRGGBB pixels, row by row, as an RGB PNG."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for v in px[y * width:(y + 1) * width]:
            raw += bytes(((v >> 16) & 255, (v >> 8) & 255, v & 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 1)))
        f.write(chunk(b"IEND", b""))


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
        return _GLYPH_CHAR.get(tuple(bits), UNKNOWN), fg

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


def centre(pixels):
    xs = [p[0] for p in pixels]
    ys = [p[1] for p in pixels]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


# ---------------------------------------------------------------------------------------------
# Xlib through ctypes.

_xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", Window),
                ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", Window), ("message_type", Atom), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


def _proto(name, res, *args):
    fn = getattr(_xlib, name)
    fn.restype, fn.argtypes = res, list(args)
    return fn


_P = ctypes.c_void_p
_U = ctypes.c_uint
_I = ctypes.c_int
XOpenDisplay = _proto("XOpenDisplay", _P, ctypes.c_char_p)
XCloseDisplay = _proto("XCloseDisplay", _I, _P)
XDefaultRootWindow = _proto("XDefaultRootWindow", Window, _P)
XInternAtom = _proto("XInternAtom", Atom, _P, ctypes.c_char_p, _I)
XGetImage = _proto("XGetImage", ctypes.POINTER(XImage), _P, Window, _I, _I, _U, _U,
                   ctypes.c_ulong, _I)
XDestroyImage = _proto("XDestroyImage", _I, ctypes.POINTER(XImage))
XGetWindowAttributes = _proto("XGetWindowAttributes", _I, _P, Window,
                              ctypes.POINTER(XWindowAttributes))
XTranslateCoordinates = _proto("XTranslateCoordinates", _I, _P, Window, Window, _I, _I,
                               ctypes.POINTER(_I), ctypes.POINTER(_I), ctypes.POINTER(Window))
XQueryTree = _proto("XQueryTree", _I, _P, Window, ctypes.POINTER(Window),
                    ctypes.POINTER(Window), ctypes.POINTER(ctypes.POINTER(Window)),
                    ctypes.POINTER(_U))
XGetWindowProperty = _proto("XGetWindowProperty", _I, _P, Window, Atom, ctypes.c_long,
                            ctypes.c_long, _I, Atom, ctypes.POINTER(Atom), ctypes.POINTER(_I),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_void_p))
XGetInputFocus = _proto("XGetInputFocus", _I, _P, ctypes.POINTER(Window), ctypes.POINTER(_I))
XSendEvent = _proto("XSendEvent", _I, _P, Window, _I, ctypes.c_long, ctypes.POINTER(XEvent))
XCreateSimpleWindow = _proto("XCreateSimpleWindow", Window, _P, Window, _I, _I, _U, _U, _U,
                             ctypes.c_ulong, ctypes.c_ulong)
XMapWindow = _proto("XMapWindow", _I, _P, Window)
XDestroyWindow = _proto("XDestroyWindow", _I, _P, Window)
XSync = _proto("XSync", _I, _P, _I)
XFree = _proto("XFree", _I, _P)
_ERROR_HANDLER = ctypes.CFUNCTYPE(_I, _P, ctypes.POINTER(XErrorEvent))
XSetErrorHandler = _proto("XSetErrorHandler", _P, _ERROR_HANDLER)

_x_errors = []


@_ERROR_HANDLER
def _on_x_error(_display, event):
    # Xlib's default handler exits the process; a vanished window must only fail the request.
    _x_errors.append(event.contents.error_code)
    return 0


XSetErrorHandler(_on_x_error)

ZPixmap, AllPlanes, IsViewable = 2, 0xFFFFFFFF, 2


class Display:
    """One Xlib connection, used by the harness only (single-threaded)."""

    def __init__(self, name):
        self.name = name
        self.d = XOpenDisplay(name.encode())
        if not self.d:
            raise E2EFailure(f"cannot open X display {name}")
        self.root = XDefaultRootWindow(self.d)

    def close(self):
        if self.d:
            XCloseDisplay(self.d)
            self.d = None

    def atom(self, name):
        return XInternAtom(self.d, name.encode(), 0)

    def prop(self, win, name, kind=0):
        """A window property as bytes (8-bit) or a list of ints (32-bit); None when absent."""
        actual, fmt = Atom(), _I()
        n, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        del _x_errors[:]
        ok = XGetWindowProperty(self.d, win, self.atom(name), 0, 1 << 16, 0, kind,
                                ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(n),
                                ctypes.byref(after), ctypes.byref(data))
        if ok != 0 or _x_errors or not data.value:
            return None
        try:
            if fmt.value == 8:
                return ctypes.string_at(data.value, n.value)
            if fmt.value == 32:
                return list((ctypes.c_ulong * n.value).from_address(data.value))
            return None
        finally:
            XFree(data)

    def attributes(self, win):
        attr = XWindowAttributes()
        del _x_errors[:]
        if not XGetWindowAttributes(self.d, win, ctypes.byref(attr)) or _x_errors:
            return None
        return attr

    def children(self, win):
        root, parent = Window(), Window()
        kids, n = ctypes.POINTER(Window)(), _U()
        del _x_errors[:]
        if not XQueryTree(self.d, win, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(kids), ctypes.byref(n)) or _x_errors:
            return None, []
        out = [kids[i] for i in range(n.value)]
        if kids:
            XFree(kids)
        return parent.value, out

    def origin(self, win):
        x, y, child = _I(), _I(), Window()
        XTranslateCoordinates(self.d, win, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                              ctypes.byref(child))
        return x.value, y.value

    def focus(self):
        win, revert = Window(), _I()
        XGetInputFocus(self.d, ctypes.byref(win), ctypes.byref(revert))
        return win.value

    def windows_of(self, pid, title):
        """Viewable windows whose _NET_WM_PID is pid, or that have no pid and the title."""
        found, todo = [], [(self.root, 0)]
        while todo:
            win, depth = todo.pop()
            owner = (self.prop(win, "_NET_WM_PID") or [None])[0]
            if win != self.root and (owner == pid or owner is None
                                     and self.prop(win, "WM_NAME") == title.encode()):
                attr = self.attributes(win)
                if attr and attr.map_state == IsViewable:
                    found.append(win)
            if depth < 3:
                todo.extend((k, depth + 1) for k in self.children(win)[1])
        return found

    def grab(self, win, width=WIDTH, height=HEIGHT):
        del _x_errors[:]
        image = XGetImage(self.d, win, 0, 0, width, height, AllPlanes, ZPixmap)
        if not image or _x_errors:
            raise E2EFailure(f"XGetImage of window {win:#x} failed (errors {_x_errors})")
        try:
            img = image.contents
            if img.bits_per_pixel != 32 or img.byte_order != 0:
                raise E2EFailure(f"unexpected image format: {img.bits_per_pixel} bpp, "
                                 f"byte order {img.byte_order}")
            data = bytearray(ctypes.string_at(img.data, img.bytes_per_line * height))
        finally:
            XDestroyImage(image)
        if img.bytes_per_line != 4 * width:
            data = b"".join(data[y * img.bytes_per_line:y * img.bytes_per_line + 4 * width]
                            for y in range(height))
            data = bytearray(data)
        data[3::4] = bytes(width * height)  # the pad byte of the 24-bit visual
        return array.array("I", bytes(data))

    def grab_box(self, win, x, y, width, height):
        """The 0xRRGGBB values of a small box of the window, row by row; [] when it cannot be
        read. Cheap enough to poll for a latency measurement."""
        image = XGetImage(self.d, win, x, y, width, height, AllPlanes, ZPixmap)
        if not image:
            return []
        try:
            img = image.contents
            return [ctypes.c_uint32.from_address(img.data + row * img.bytes_per_line + 4 * col)
                    .value & 0xFFFFFF for row in range(height) for col in range(width)]
        finally:
            XDestroyImage(image)

    def send_client_message(self, to, win, message, values, mask):
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.send_event = 1
        ev.xclient.window = win
        ev.xclient.message_type = self.atom(message)
        ev.xclient.format = 32
        for i, v in enumerate(values):
            ev.xclient.l[i] = v
        XSendEvent(self.d, to, 0, mask, ctypes.byref(ev))
        XSync(self.d, 0)


# ---------------------------------------------------------------------------------------------
# Waiting.

def wait_until(predicate, timeout, what, interval=0.01):
    """Polls predicate() until it returns something truthy, which is returned; fails after
    `timeout` seconds naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise E2EFailure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def _artifact_dir():
    path = os.environ.get("E2E_ARTIFACTS")
    if not path:
        path = os.path.join(tempfile.gettempdir(), f"grazer-e2e-{os.getuid()}")
    os.makedirs(path, exist_ok=True)
    return path


_libc = ctypes.CDLL(None)


def _die_with_harness():
    # Runs in the child before exec: a harness killed by a time-out leaves no stragglers.
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def _stop(proc, grace=2.0):
    """Ends a process this harness started: SIGTERM, then SIGKILL. Returns its exit status."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(5)
    return proc.returncode


# ---------------------------------------------------------------------------------------------
# The X server with its window manager.

class XSession:
    """Xvfb on a free display with openbox running and ready."""

    def __init__(self):
        for tool in ("Xvfb", "openbox", "xdotool"):
            if not shutil.which(tool):
                raise E2EFailure(f"{tool} not found; install the packages xvfb openbox xdotool")
        self.home = tempfile.mkdtemp(prefix="grazer-e2e-home-")
        self.procs = []
        self.display = None
        try:
            self._start_xvfb()
            self._start_openbox()
        except BaseException:
            self.close()
            raise

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        with open(os.path.join(self.home, "xvfb.log"), "wb") as log:
            xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-r",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=log,
                start_new_session=True, preexec_fn=_die_with_harness)
        os.close(write_end)
        self.procs.append(xvfb)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or xvfb.poll() is not None:
                os.close(read_end)
                raise E2EFailure("Xvfb did not report its display: " + self._log("xvfb.log"))
            if select.select([read_end], [], [], left)[0]:
                chunk = os.read(read_end, 16)
                if not chunk:
                    os.close(read_end)
                    raise E2EFailure("Xvfb closed -displayfd: " + self._log("xvfb.log"))
                number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.display = Display(self.name)

    def _start_openbox(self):
        env = self.env()
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        with open(os.path.join(self.home, "openbox.log"), "wb") as log:
            self.procs.append(subprocess.Popen(
                ["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=log,
                start_new_session=True, preexec_fn=_die_with_harness))
        d = self.display

        def wm_running():
            check = d.prop(d.root, "_NET_SUPPORTING_WM_CHECK")
            return check and d.attributes(check[0]) is not None

        wait_until(wm_running, 15, "openbox to start")
        # A window mapped while openbox is still starting is never shown: map throw-away
        # windows until openbox frames one; only then is it ready for the game's.
        def framed(probe):
            parent, _ = d.children(probe)
            attr = d.attributes(probe)
            return parent not in (None, d.root) and attr and attr.map_state == IsViewable

        deadline = time.monotonic() + 15
        while True:
            probe = XCreateSimpleWindow(d.d, d.root, 0, 0, 50, 50, 0, 0, 0)
            XMapWindow(d.d, probe)
            XSync(d.d, 0)
            try:
                wait_until(lambda: framed(probe), 0.5, "openbox to frame a probe window")
                break
            except E2EFailure:
                if time.monotonic() > deadline or self.procs[-1].poll() is not None:
                    raise E2EFailure("openbox never framed a window: "
                                     + self._log("openbox.log"))
            finally:
                XDestroyWindow(d.d, probe)
                XSync(d.d, 0)

    def _log(self, name):
        try:
            with open(os.path.join(self.home, name), "rb") as f:
                return f.read()[-2000:].decode(errors="replace")
        except OSError:
            return ""

    def env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("WAYLAND", "XAUTH"))}
        env["DISPLAY"] = self.name
        return env

    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *map(str, args)], env=self.env(),
                              capture_output=True, timeout=20)
        if done.returncode != 0:
            raise E2EFailure(f"xdotool {' '.join(map(str, args))} failed: "
                             f"{done.stderr.decode(errors='replace')}")

    def launch(self, program, name=None, own_renderer=False, extra_env=None):
        return Game(self, program, name, own_renderer, extra_env)

    def close(self):
        if self.display:
            self.display.close()
            self.display = None
        for proc in reversed(self.procs):
            _stop(proc)
        self.procs = []
        shutil.rmtree(self.home, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# A running game.

HOLD = 0.05  # seconds a key or button is held: longer than the window's 10 ms poll
HUD_BOTTOM = 24  # the first pixel row below the HUD's three text rows


class Game:
    """One run of a program in an XSession: its window, input helpers and grabs."""

    def __init__(self, session, program, name=None, own_renderer=False, extra_env=None):
        self.session = session
        self.x = session.display
        self.program = os.path.abspath(program)
        self.depth = edition(program)
        self.colour = COLOURS[self.depth]
        self.name = name or os.path.basename(program)
        self.last = None  # the last Shot
        self.artifacts = _artifact_dir()
        self.stderr_path = os.path.join(
            self.artifacts, f"{self.name}-{os.getpid()}-{time.monotonic_ns() % 10**9}.stderr")
        env = session.env()
        env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", SDL_AUDIODRIVER="dummy",
                   SDL_VIDEODRIVER="x11")
        if not own_renderer:  # else the program chooses, as it does for a player
            env.update(SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
        for key, value in (extra_env or {}).items():  # None takes a variable away
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        with open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen([self.program], env=env, stdin=subprocess.DEVNULL,
                                         stdout=err, stderr=err, start_new_session=True,
                                         preexec_fn=_die_with_harness)
        self.status = None
        self.window = self._find_window()
        self.origin = self.x.origin(self.window)
        self._ensure_focus()

    # The window ---------------------------------------------------------------------------

    def _find_window(self):
        def found():
            self._check_alive("while opening its window")
            wins = self.x.windows_of(self.proc.pid, self.name)
            return wins and max(wins, key=lambda w: self.size(w)[0] * self.size(w)[1])

        return wait_until(found, 15, f"a viewable window of {self.name} (pid {self.proc.pid})",
                          interval=0.02)

    def _ensure_focus(self):
        def focused():
            f = self.x.focus()
            return f == self.window or self.window in self.x.children(f)[1]

        try:
            wait_until(focused, 3, "openbox to focus the game window")
        except E2EFailure:
            self.session.xdotool("windowactivate", "--sync", self.window)
            wait_until(focused, 3, "the game window to take the focus")

    def size(self, win=None):
        attr = self.x.attributes(win or self.window)
        return (attr.width, attr.height) if attr else (0, 0)

    def title(self):
        name = self.x.prop(self.window, "_NET_WM_NAME") or self.x.prop(self.window, "WM_NAME")
        return name.decode("utf-8", errors="replace") if name is not None else None

    def window_exists(self):
        attr = self.x.attributes(self.window)
        return attr is not None and attr.map_state == IsViewable

    # Input (XTEST through xdotool, without --window) -------------------------------------------

    def key(self, name, hold=HOLD):
        self.session.xdotool("keydown", name, "sleep", hold, "keyup", name)

    def keydown(self, name):
        self.session.xdotool("keydown", name)

    def keyup(self, name):
        self.session.xdotool("keyup", name)

    def chord(self, *names, hold=HOLD):
        """Presses the keys in order, holds them, releases them in reverse order."""
        args = [a for n in names for a in ("keydown", n)] + ["sleep", hold]
        args += [a for n in reversed(names) for a in ("keyup", n)]
        self.session.xdotool(*args)

    def type(self, text):
        # --delay 100: each key is held ~50 ms
        self.session.xdotool("type", "--delay", 100, "--", text)

    def move(self, x, y):
        """Moves the pointer to pixel (x, y) of the drawing area."""
        self.pointer = (x, y)
        self.session.xdotool("mousemove", self.origin[0] + x, self.origin[1] + y)

    def move_outside(self):
        """Moves the pointer off the window, to the screen corner farthest from it."""
        corners = [(0, 0), (1023, 0), (0, 767), (1023, 767)]
        cx, cy = self.origin[0] + WIDTH // 2, self.origin[1] + HEIGHT // 2
        x, y = max(corners, key=lambda c: math.dist(c, (cx, cy)))
        self.pointer = None
        self.session.xdotool("mousemove", x, y)

    def button_down(self, button=1):
        self.session.xdotool("mousedown", button)

    def button_up(self, button=1):
        self.session.xdotool("mouseup", button)

    def click(self, x=None, y=None, button=1, hold=HOLD):
        if x is not None:
            self.move(x, y)
        self.session.xdotool("mousedown", button, "sleep", hold, "mouseup", button)

    def close_control(self):
        """Asks the window manager to close the window, as its close button does."""
        d = self.x
        d.send_client_message(d.root, self.window, "_NET_CLOSE_WINDOW", [0, 2],
                              (1 << 19) | (1 << 20))

    def delete_window(self):
        """Sends WM_DELETE_WINDOW straight to the window."""
        d = self.x
        d.send_client_message(self.window, self.window, "WM_PROTOCOLS",
                              [d.atom("WM_DELETE_WINDOW"), 0], 0)

    # Grabs ---------------------------------------------------------------------------------------

    def grab(self):
        """The drawing area as it is shown now."""
        self._check_alive("while grabbing")
        w, h = self.size()
        if (w, h) != (WIDTH, HEIGHT):
            raise E2EFailure(f"window is {w}x{h}, expected a {WIDTH}x{HEIGHT} drawing area")
        self.last = Shot(self.x.grab(self.window), time.monotonic())
        return self.last

    def wait_for(self, check, what, timeout=5.0, interval=0.005, describe=None, grab=None):
        """Grabs (with grab(), the drawing area by default) until check(shot) is truthy;
        returns (shot, value). On time-out the last grab is saved and the failure shows the top
        text rows and describe(last shot)."""
        deadline = time.monotonic() + timeout
        while True:
            shot = (grab or self.grab)()
            value = check(shot)
            if value:
                return shot, value
            if time.monotonic() > deadline:
                seen = f"; found {describe(shot)}" if describe else ""
                self.fail(f"timed out after {timeout} s waiting for {what}{seen}")
            time.sleep(interval)

    def wait_text(self, row, col, text, timeout=5.0, colour=None):
        """Waits until the cells from (row, col) read `text` (in `colour`, when given)."""
        def check(s):
            if s.text(row, col, len(text)) != text:
                return False
            return colour is None or s.shows(row, col, text, colour)

        what = f"{text!r} at row {row}, column {col}" + (f" in {colour:#08x}" if colour else "")
        return self.wait_for(check, what, timeout, describe=lambda s: (
            f"{s.text(row, col, len(text))!r} in "
            f"{sorted(hex(c) for c in s.text_colours(row, col, len(text)))}"))[0]

    def stays(self, check, what, duration):
        """Fails if check(shot) turns false at any grab during `duration` seconds."""
        end = time.monotonic() + duration
        while time.monotonic() < end:
            shot = self.grab()
            if not check(shot):
                self.fail(f"{what} stopped holding")
            time.sleep(0.01)
        return self.last

    def fail(self, message):
        details = [message]
        if self.last is not None:
            details.append("last grab:\n" + self.last.summary())
            details.append("saved: " + self.save_last("fail"))
        details.append(self._stderr_tail())
        raise E2EFailure("\n".join(d for d in details if d))

    def save_last(self, label):
        if self.last is None:
            return "(no grab)"
        path = os.path.join(self.artifacts, f"{self.name}-{label}-{os.getpid()}-"
                                            f"{int(time.time() * 1000) % 1000000}.png")
        return self.last.save_png(path)

    # Life and exit -------------------------------------------------------------------------------

    def _stderr_tail(self):
        try:
            with open(self.stderr_path, "rb") as f:
                tail = f.read()[-1500:].decode(errors="replace").strip()
            return f"{self.name} stderr:\n{tail}" if tail else ""
        except OSError:
            return ""

    def _check_alive(self, when):
        if self.proc.poll() is not None:
            self.status = self.proc.returncode
            raise E2EFailure(f"{self.name} exited with status {self.status} {when}\n"
                             + self._stderr_tail())

    def alive(self):
        return self.proc.poll() is None

    def window_thread_cpu(self, seconds):
        """The share of a core (percent) the program's main thread, the window's, uses over
        `seconds`."""
        path = f"/proc/{self.proc.pid}/task/{self.proc.pid}/schedstat"

        def cpu():
            with open(path) as f:
                return int(f.read().split()[0]) / 1e9

        before, start = cpu(), time.monotonic()
        time.sleep(seconds)
        return 100 * (cpu() - before) / (time.monotonic() - start)

    def thread_names(self):
        """The names of the program's threads."""
        names = []
        base = f"/proc/{self.proc.pid}/task"
        for tid in os.listdir(base):
            with contextlib.suppress(OSError), open(f"{base}/{tid}/comm") as f:
                names.append(f.read().strip())
        return names

    def wait_exit(self, timeout=5.0):
        """Waits for the program to end by itself; returns its exit status."""
        try:
            self.status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.fail(f"{self.name} still running {timeout} s after it should have ended")
        return self.status

    def close(self):
        """Ends the program if it still runs (SIGTERM, then SIGKILL) and returns the status."""
        self.status = _stop(self.proc)
        return self.status

    # The way into play -----------------------------------------------------------------------

    def enter_difficulty(self, typed="1"):
        """Answers the difficulty prompt."""
        self.wait_text(1, 1, PROMPT, timeout=10)
        self.type(typed)
        self.wait_text(1, 1, PROMPT + typed)
        self.key("Return")
        self.wait_text(1, 1, START_SCREEN)

    def start_play(self, typed="1", at=(320, 240), wait_for_hud=True):
        """From the prompt through the start screen into the frame loop (HUD visible)."""
        self.enter_difficulty(typed)
        self.move(*at)
        self.key("space")
        return self.wait_text(1, 52, "Peta-blast") if wait_for_hud else None

    def player_at(self, x, y):
        """The check that the player's disc is whole at (x, y) and the only green shown."""
        disc = disc_pixels(x, y, 10)
        green = self.colour["player"]
        return lambda s: (s.count(green) == len(disc)
                          and s.pixels_of(green, x - 10, y - 10, x + 10, y + 10) == disc)

    def wait_player(self, x, y, what="the player's disc", timeout=5.0):
        """Waits until the player's disc is whole at (x, y) and the only green shown."""
        def where(s):
            return ", ".join(f"{len(b)} green pixels around {centre(b)}"
                             for b in s.blobs(self.colour["player"])) or "no green pixels"

        return self.wait_for(self.player_at(x, y), f"{what} at ({x}, {y})", timeout,
                             describe=where)[0]

    def rings(self, shot, x, y):
        """The number of ring colours shown around (x, y) when the shot holds the blast rings
        exactly: every pixel of the discs from radius 120 down to the smallest ring shown in
        its ring colour, the player's disc over the centre. None when it does not."""
        ring = {r: ring_colour(self.depth, r) for r in range(0, 121, 10)}
        self.ring_error = getattr(self, "ring_error", "no rings seen")
        if any(shot.at(px, py) != ring[120] for px, py in ((x - 118, y), (x + 118, y),
                                                         (x, y - 118), (x, y + 118))):
            return None
        shown = shot.colours(x - 120, y - 120, x + 120, y + 120)
        smallest = min(r for r in ring if ring[r] in shown)
        expected = {}
        for r in range(120, smallest - 1, -10):
            expected.update(dict.fromkeys(disc_pixels(x, y, r), ring[r]))
        for p in disc_pixels(x, y, 10):
            expected[p] = self.colour["player"]
        wrong = [(p, c) for p, c in expected.items() if shot.at(*p) != c]
        if wrong:
            (px, py), c = min(wrong)
            self.ring_error = (f"rings with {len(wrong)} of {len(expected)} pixels wrong, e.g. "
                               f"({px}, {py}) is {shot.at(px, py):06x}, expected {c:06x}")
            return None
        return len({ring[r] for r in range(smallest, 121, 10)})

    def graze(self, until, what, timeout=15.0):
        """Plays: rests the pointer on the chow farthest from the enemies and moves on when an
        enemy comes near, until until(shot) holds; returns that shot."""
        target = None
        deadline = time.monotonic() + timeout
        while True:
            shot = self.grab()
            if until(shot):
                return shot
            if shot.text(1, 1, len(DEATH)) == DEATH:
                self.fail(f"the game was lost while grazing for {what}")
            if time.monotonic() > deadline:
                self.fail(f"timed out after {timeout} s grazing for {what}")
            enemies = self.enemies(shot)
            if target is None or nearest(target, enemies) < 45:
                # chows next to the HUD text rows are skipped: the text hides them
                chows = [c for c in self.chows(shot) if c[1] >= HUD_BOTTOM + 6]
                if chows:
                    target = max(chows, key=lambda c: nearest(c, enemies))
                    self.move(*target)
            time.sleep(0.02)

    # Reading the field ---------------------------------------------------------------------------

    # Below the three HUD rows; "READY!" and the warning are in the enemies' red.
    def enemies(self, shot):
        return (shot.disc_centres(self.colour["enemy"], HUD_BOTTOM)
                + shot.disc_centres(self.colour["stunned"], HUD_BOTTOM))

    def chows(self, shot):
        return shot.disc_centres(self.colour["chow"], HUD_BOTTOM)

    def mega_chow(self, shot):
        """(MegaChow, target) from the HUD, or None while the line is not shown."""
        m = re.match(r"MegaChow: (-?\d+) out of: (-?\d+)(?![0-9])", shot.text(1, 1, 40))
        return (int(m.group(1)), int(m.group(2))) if m else None


def safe_spot(enemies, box=(40, 60, 600, 440), step=20):
    """The grid point of the box farthest from every enemy."""
    best, spot = -1, ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
    for x in range(box[0], box[2] + 1, step):
        for y in range(box[1], box[3] + 1, step):
            near = min((math.dist((x, y), e) for e in enemies), default=1e9)
            if near > best:
                best, spot = near, (x, y)
    return spot


def nearest(point, others):
    return min((math.dist(point, o) for o in others), default=1e9)


# ---------------------------------------------------------------------------------------------
# Test cases.

class GameLost(E2EFailure):
    """The enemies ate the player's disc before the test's checks were done."""


def replay_if_lost(test=None, *, also=()):
    """Decorates a test that plays for a while: it runs again on new games when the game got
    in its way (see GameTestCase.in_fresh_games)."""
    def decorate(test):
        @functools.wraps(test)
        def run(self):
            return self.in_fresh_games(lambda: test(self), also)

        return run

    return decorate(test) if test else decorate


class GameTestCase(unittest.TestCase):
    """One X session per test class; each test launches the games it needs."""

    session = None

    @classmethod
    def setUpClass(cls):
        cls.session = XSession()

    @classmethod
    def tearDownClass(cls):
        if cls.session:
            cls.session.close()

    def setUp(self):
        self.games = []

    def launch(self, program=None):
        game = self.session.launch(program or PROGRAM)
        self.games.append(game)
        return game

    def in_fresh_games(self, scenario, also=(), attempts=5):
        """Runs scenario() and returns what it returns; runs it again, with the games it
        launched closed, when it failed because the game itself got in the way: the enemies
        caught the player (the game-over text on the last grab), or a screen named in `also`
        came up. The enemies roam at random, so a test that plays for seconds can lose now and
        then; any other failure stands."""
        for _ in range(attempts):
            first = len(self.games)
            try:
                return scenario()
            except GameLost as lost:
                cause = str(lost)
            except E2EFailure:
                tops = [g.last.text(1, 1, 80).rstrip() for g in self.games[first:]
                        if isinstance(g.last, Shot)]
                cause = next((t for t in tops if t == DEATH or t.startswith(tuple(also))), None)
                if cause is None:
                    raise
            print(f"\n{self.id()}: {cause!r} got in the way; again with a new game",
                  file=sys.stderr, flush=True)
            self.doCleanups()  # what the scenario set up beside its games
            for game in self.games[first:]:
                game.close()
                with contextlib.suppress(OSError):
                    os.remove(game.stderr_path)
            del self.games[first:]
        self.fail(f"{attempts} games in a row lost before the test was through")

    def tearDown(self):
        failed = self._failed()
        for game in self.games:
            if failed or os.environ.get("E2E_SAVE_ALL"):
                print(f"\n{self.id()}: last grab of {game.name}: {game.save_last('last')}",
                      file=sys.stderr)
            game.close()
            if not failed:
                try:
                    os.remove(game.stderr_path)
                except OSError:
                    pass

    def _failed(self):
        result = getattr(self._outcome, "result", None)
        entries = (getattr(result, "failures", []) + getattr(result, "errors", [])
                   if result else [])
        return any(test is self for test, _ in entries)

    @property
    def depth(self):
        return edition(PROGRAM)


def main():
    """Entry point of every test file: `test_x.py PROGRAM [unittest arguments]`."""
    global PROGRAM
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(f"usage: {sys.argv[0]} PATH/TO/grazer8|grazer32 [unittest options]")
    PROGRAM = sys.argv[1]
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"{PROGRAM}: not an executable program")
    unittest.main(module="__main__", argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
