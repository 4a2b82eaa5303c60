"""A small RFB 3.8 client over a Unix socket: key, extended key and pointer events in, the
framebuffer out. wayland.py and wayland_game.py speak it to wayvnc."""

import array
import select
import socket
import struct
import time

from x11 import E2EFailure

RAW = 0
DESKTOP_SIZE = -223  # pseudo-encoding: the framebuffer changed size
QEMU_EXTENDED_KEY = -258  # pseudo-encoding: the server takes raw key codes

# Key names as xdotool takes them (X keysym names) -> keysyms, for what the tests press.
KEYSYMS = {
    "BackSpace": 0xFF08, "Tab": 0xFF09, "Return": 0xFF0D, "Escape": 0xFF1B, "Delete": 0xFFFF,
    "Home": 0xFF50, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54,
    "End": 0xFF57, "Insert": 0xFF63, "KP_Enter": 0xFF8D,
    "Shift_L": 0xFFE1, "Shift_R": 0xFFE2, "Control_L": 0xFFE3, "Control_R": 0xFFE4,
    "Alt_L": 0xFFE9, "Alt_R": 0xFFEA, "Super_L": 0xFFEB, "ISO_Level3_Shift": 0xFE03,
    "space": 0x20, "period": 0x2E, "comma": 0x2C, "minus": 0x2D,
    **{f"F{n}": 0xFFBD + n for n in range(1, 13)},
}
ALIASES = {"alt": "Alt_L", "shift": "Shift_L", "ctrl": "Control_L", "control": "Control_L",
           "super": "Super_L"}

# The QEMU extension numbers keys by their PC (XT set 1) codes, an E0-prefixed code with its top
# bit set. Linux's key codes are the set-1 codes below 0x59; above, the keys a PC keyboard has.
_EXTENDED = {96: 0x9C, 97: 0x9D, 98: 0xB5, 99: 0xB7, 100: 0xB8, 102: 0xC7, 103: 0xC8,
             104: 0xC9, 105: 0xCB, 106: 0xCD, 107: 0xCF, 108: 0xD0, 109: 0xD1, 110: 0xD2,
             111: 0xD3, 125: 0xDB, 126: 0xDC, 127: 0xDD}


def qemu_code(evdev):
    """The QEMU extension's number of a key by its Linux key code; None for keys it has none
    for."""
    return evdev if 0 < evdev < 0x59 else _EXTENDED.get(evdev)


def keysym(name):
    """The X keysym of a key name: a named key, or one Latin-1 character."""
    name = ALIASES.get(name, name)
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1 and 0x20 <= ord(name) <= 0xFF:
        return ord(name)
    raise E2EFailure(f"no keysym known for the key {name!r}")


class Framebuffer:
    """The server's framebuffer as 0xRRGGBB values, row by row, kept up to date from Raw
    rectangles."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.data = bytearray(4 * width * height)  # B, G, R, 0 per pixel

    def put(self, x, y, w, h, raw):
        raw[3::4] = bytes(w * h)  # the padding byte may hold anything
        if w == self.width and x == 0:
            self.data[4 * y * w:4 * (y + h) * w] = raw
        else:
            for row in range(h):
                at = 4 * ((y + row) * self.width + x)
                self.data[at:at + 4 * w] = raw[4 * w * row:4 * w * (row + 1)]

    def crop(self, x, y, w, h):
        """The pixels of a rectangle (clipped to the framebuffer; outside it black) as
        array('I') of 0xRRGGBB."""
        out = array.array("I", bytes(4 * w * h))
        x0, x1 = max(x, 0), min(x + w, self.width)
        for row in range(max(y, 0), min(y + h, self.height)):
            if x1 > x0:
                src = self.data[4 * (row * self.width + x0):4 * (row * self.width + x1)]
                at = (row - y) * w + (x0 - x)
                out[at:at + x1 - x0] = array.array("I", src)
        return out


class RfbClient:
    """One connection to an RFB 3.8 server without security."""

    def __init__(self, path, timeout=10.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        try:
            self.sock.connect(path)
        except OSError:
            self.sock.close()
            raise
        self.pending = b""
        version = self._read(12)
        if not version.startswith(b"RFB 003."):
            raise E2EFailure(f"not an RFB server: {version!r}")
        self.sock.sendall(b"RFB 003.008\n")
        count = self._read(1)[0]
        if count == 0:
            reason = self._read(struct.unpack(">I", self._read(4))[0])
            raise E2EFailure(f"RFB server refused the connection: {reason!r}")
        types = self._read(count)
        if 1 not in types:
            raise E2EFailure(f"RFB server offers no security type None, only {list(types)}")
        self.sock.sendall(b"\x01")
        if struct.unpack(">I", self._read(4))[0] != 0:
            raise E2EFailure("RFB security handshake failed")
        self.sock.sendall(b"\x01")  # shared: other clients may stay connected
        width, height = struct.unpack(">HH", self._read(4))
        self._read(16)  # the server's own pixel format: ours replaces it
        self.name = self._read(struct.unpack(">I", self._read(4))[0]).decode(errors="replace")
        self.fb = Framebuffer(width, height)
        # 32 bits a pixel, little endian, true colour: blue, green, red, padding in memory.
        self.sock.sendall(struct.pack(">B3xBBBBHHHBBB3x", 0, 32, 24, 0, 1, 255, 255, 255,
                                      16, 8, 0))
        encodings = [RAW, DESKTOP_SIZE, QEMU_EXTENDED_KEY]
        self.sock.sendall(struct.pack(f">BxH{len(encodings)}i", 2, len(encodings), *encodings))
        self.buttons = 0
        self.pointer = (0, 0)
        self.updates = 0  # framebuffer updates read
        self.extended_keys = False

    def _read(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(max(n - len(self.pending), 1 << 20))
            if not chunk:
                raise E2EFailure("the RFB server closed the connection")
            self.pending += chunk
        out, self.pending = self.pending[:n], self.pending[n:]
        return out

    def _read_into(self, n):
        """n bytes as a bytearray, read without quadratic copying."""
        out = bytearray(n)
        view = memoryview(out)
        have = min(len(self.pending), n)
        view[:have] = self.pending[:have]
        self.pending = self.pending[have:]
        while have < n:
            got = self.sock.recv_into(view[have:], n - have)
            if not got:
                raise E2EFailure("the RFB server closed the connection")
            have += got
        return out

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    # Input ------------------------------------------------------------------------------------

    def key(self, sym, down):
        self.sock.sendall(struct.pack(">BBxxI", 4, 1 if down else 0, sym))

    def raw_key(self, code, down, sym=0):
        """A QEMU extended key event: the key by its PC code, whatever the layout makes of it."""
        self.sock.sendall(struct.pack(">BBHII", 255, 0, 1 if down else 0, sym, code))

    def pointer_event(self, x, y, buttons=None):
        if buttons is not None:
            self.buttons = buttons
        self.pointer = (x, y)
        self.sock.sendall(struct.pack(">BBHH", 5, self.buttons, max(x, 0), max(y, 0)))

    # Pictures ---------------------------------------------------------------------------------

    def request(self, incremental=False, rect=None):
        x, y, w, h = rect or (0, 0, self.fb.width, self.fb.height)
        self.sock.sendall(struct.pack(">BBHHHH", 3, 1 if incremental else 0, x, y, w, h))

    def read_update(self, timeout=5.0):
        """Reads server messages up to the next framebuffer update and applies it; returns
        whether it held pixels (an answer may hold only pseudo-rectangles), None when none came
        within the timeout."""
        deadline = time.monotonic() + timeout
        while True:
            if not self.pending:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([self.sock], [], [], left)[0]:
                    return None
            kind = self._read(1)[0]
            if kind == 0:
                self._read(1)
                (count,) = struct.unpack(">H", self._read(2))
                pixels = False
                for _ in range(count):
                    x, y, w, h, encoding = struct.unpack(">HHHHi", self._read(12))
                    if encoding == RAW:
                        self.fb.put(x, y, w, h, self._read_into(4 * w * h))
                        pixels = True
                    elif encoding == DESKTOP_SIZE:
                        self.fb = Framebuffer(w, h)
                    elif encoding == QEMU_EXTENDED_KEY:
                        self.extended_keys = True  # the server's yes to raw key codes
                    else:
                        raise E2EFailure(f"RFB rectangle in encoding {encoding}, not asked for")
                self.updates += pixels
                return pixels
            if kind == 1:  # colour map entries: not for true colour, but read past them
                _, _, n = struct.unpack(">xHH", self._read(5))
                self._read(6 * n)
            elif kind == 3:  # server cut text
                self._read(3)
                self._read(struct.unpack(">I", self._read(4))[0])
            elif kind != 2:  # 2 is the bell
                raise E2EFailure(f"unknown RFB server message {kind}")

    def refresh(self, timeout=5.0):
        """The whole framebuffer as the server has it now."""
        deadline = time.monotonic() + timeout
        while True:
            self.request(incremental=False)
            got = self.read_update(max(deadline - time.monotonic(), 0))
            if got:
                return self.fb
            if got is None:
                raise E2EFailure(f"no framebuffer update within {timeout} s")
