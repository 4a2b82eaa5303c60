"""A running grazer8 / grazer32 in a headless sway: its window from sway's tree, input and grabs
through wayvnc (rfb.py). Used by wayland.WaylandSession.launch()."""

import array
import time

import rfb
from game import Game
from oracle import HEIGHT, WIDTH
from shot import Shot
from x11 import E2EFailure, wait_until

# Keys and buttons are held this long: the game's screens read the key table, and a press and
# its release that reach the window while it is busy (a present on Mesa's rasteriser took up to
# 115 ms on the busy test machine) come in one batch, with the key down for no time at all.
HOLD = 0.15


class WaylandGame(Game):
    """One run of a program in a WaylandSession: its window from sway's tree, input through
    wayvnc in drawing-area pixels and X key names, grabs from wayvnc's framebuffer (the rest is
    game.Game's). The program always chooses its renderer itself here, as for a player
    (`own_renderer` is there for the X sessions' callers); `extra_env` may name one."""

    video_driver = "wayland"

    def __init__(self, session, program, name=None, checks_way_in=True, own_renderer=False,
                 extra_env=None):
        super().__init__(session, program, name, checks_way_in)
        env = self.environment(extra_env)
        session.park_pointer()  # a window that opens under the pointer would show it
        self.proc = session.spawn([session.install(self.program)], self.stderr_path, env)
        self.con_id = None
        self.geometry = None
        self._find_window()

    @property
    def rfb(self):
        """The session's wayvnc client, which may come after the game (add_devices())."""
        if self.session.rfb is None:
            raise E2EFailure("the seat has no devices yet: no input and no grabs")
        return self.session.rfb

    # The window ---------------------------------------------------------------------------

    def view(self):
        return self.session.view(self.proc.pid)

    def _find_window(self):
        def found():
            self._check_alive("while opening its window")
            node = self.view()
            if node and node["window_rect"]["width"] > 0 and node.get("focused"):
                return node
            return None

        node = wait_until(found, 15, f"a focused window of {self.name} (pid {self.proc.pid})",
                          interval=0.02)
        self.con_id = node["id"]
        self._read_geometry(node)

    def _read_geometry(self, node=None):
        """(x, y, width, height) of the window's surface in the output's logical points."""
        node = node or self.view()
        if node is None:
            self._check_alive("while its window was looked up")
            raise E2EFailure(f"{self.name} has no window in sway's tree")
        r, w = node["rect"], node["window_rect"]
        self.geometry = (r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
        self.node = node
        return self.geometry

    @property
    def origin(self):
        return self.geometry[:2]

    def size(self, win=None):
        """The window's size in logical points."""
        return self._read_geometry()[2:]

    def device_rect(self):
        """Where the window lies in the output's pixels: (x, y, width, height)."""
        s = self.session.scale
        x, y, w, h = self._read_geometry()
        return round(x * s), round(y * s), round(w * s), round(h * s)

    def title(self):
        return (self.view() or {}).get("name")

    def app_id(self):
        return (self.view() or {}).get("app_id")

    def window_exists(self):
        node = self.view()
        return bool(node and node.get("visible"))

    def fullscreen(self):
        return (self.view() or {}).get("fullscreen_mode", 0) == 1

    def close_control(self):
        """Asks the window to close, as a close button or the compositor's own binding does."""
        self.session.command(f"[con_id={self.con_id}] kill")

    # Input --------------------------------------------------------------------------------

    def _press(self, name, down):
        # Each key by its place on the keyboard, as a hand presses it: sent as a keysym, wayvnc
        # sets the modifiers that keysym needs, and Q with AltGr held would type q, not @.
        sym = rfb.keysym(name)
        code = self.session.keys.key(sym)
        if name in ("ISO_Level3_Shift", "Alt_R"):
            code = rfb.qemu_code(100)  # Right Alt, whatever the layout calls it
        if code is not None:
            self.rfb.raw_key(code, down, sym)
        else:
            self.rfb.key(sym, down)

    def raw_key(self, code, down):
        """A key by its PC code, whatever the layout makes of it."""
        self.rfb.raw_key(code, down)

    def key(self, name, hold=HOLD):
        self._press(name, True)
        self._hold(hold)
        self._press(name, False)

    def _hold(self, hold):
        # wayvnc reads its socket between pictures: a press and its release read together reach
        # the program together, and a game that polls the key table between them misses the key.
        self.session.sync_input(0)
        time.sleep(hold)

    def keydown(self, name):
        self._press(name, True)

    def keyup(self, name):
        self._press(name, False)

    def chord(self, *names, hold=HOLD):
        for name in names:
            self._press(name, True)
        self._hold(hold)
        for name in reversed(names):
            self._press(name, False)

    def burst(self, names, times):
        """The chord `times` times with no pause at all."""
        for _ in range(times):
            for name in names:
                self._press(name, True)
            for name in reversed(names):
                self._press(name, False)

    def type(self, text):
        for ch in text:
            self.key(ch)
            time.sleep(0.05)

    def point(self, x, y):
        """Moves the pointer to logical point (x, y) of the window."""
        s = self.session.scale
        self.rfb.pointer_event(round((self.geometry[0] + x) * s), round((self.geometry[1] + y) * s))

    def move(self, x, y):
        """Moves the pointer to pixel (x, y) of the drawing area of a 640 x 480 window."""
        self.pointer = (x, y)
        self.point(x, y)

    def move_outside(self):
        """Moves the pointer off the window, onto the other output."""
        self.pointer = None
        self.session.park_pointer()

    def button_down(self, button=1):
        self.rfb.pointer_event(*self.rfb.pointer, self.rfb.buttons | 1 << (button - 1))

    def button_up(self, button=1):
        self.rfb.pointer_event(*self.rfb.pointer, self.rfb.buttons & ~(1 << (button - 1)))

    def click(self, x=None, y=None, button=1, hold=HOLD):
        if x is not None:
            self.move(x, y)
            time.sleep(0.01)  # a motion first, as a hand gives it
        self.button_down(button)
        self._hold(hold)
        self.button_up(button)

    # Grabs --------------------------------------------------------------------------------

    def pixels(self, rect):
        """The output's pixels in rect (x, y, w, h), as wayvnc has them now."""
        fb = self.rfb.fb
        x, y, w, h = rect
        clipped = (max(x, 0), max(y, 0), min(x + w, fb.width) - max(x, 0),
                   min(y + h, fb.height) - max(y, 0))
        if clipped[2] <= 0 or clipped[3] <= 0:
            raise E2EFailure(f"the window at {rect} is off the output")
        self.rfb.request(False, clipped)
        deadline = time.monotonic() + 5
        while not self.rfb.read_update(max(deadline - time.monotonic(), 0)):
            if time.monotonic() > deadline:
                raise E2EFailure("wayvnc sent no picture within 5 s")
            self.rfb.request(False, clipped)
        return self.rfb.fb.crop(x, y, w, h)

    def grab(self):
        """The drawing area as it is shown now, from a 640 x 480 window (at the output's scale,
        one pixel of each block)."""
        self._check_alive("while grabbing")
        x, y, w, h = self.device_rect()
        s = self.session.scale
        if self.geometry[2:] != (WIDTH, HEIGHT):
            raise E2EFailure(f"window is {self.geometry[2]}x{self.geometry[3]}, expected a "
                             f"{WIDTH}x{HEIGHT} drawing area")
        px = self.pixels((x, y, w, h))
        if s != 1:
            out = array.array("I")
            for row in range(HEIGHT):
                out.extend(px[row * s * w:row * s * w + w:s])
            px = out
        self.last = Shot(px, time.monotonic())
        return self.last

    def window_shot(self):
        """(width, height, pixels) of the whole window at the output's own pixels."""
        self._check_alive("while grabbing")
        rect = self.device_rect()
        return rect[2], rect[3], self.pixels(rect)
