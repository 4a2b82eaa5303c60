"""A running grazer8 / grazer32 in an X session: its window, input through XTEST (xdotool), grabs
of the drawing area. Used by session.XSession.launch(), scaled.py and the X tests."""

import math
import os
import subprocess
import time

from game import Game
from oracle import HEIGHT, WIDTH
from processes import die_with_harness
from shot import Shot
from x11 import E2EFailure, wait_settled, wait_until

HOLD = 0.05  # seconds a key or button is held: longer than the window's 10 ms poll

# The AltGr key of a PC keyboard, Right Alt, is X key 108 on the evdev key codes; xdotool would
# take the first key that has the keysym, 92, which no PC keyboard has.
_KEYCODES = {"ISO_Level3_Shift": "108"}


def _key(name):
    """A key name as xdotool takes it: a keysym's name, or a key code."""
    return _KEYCODES.get(name, name)


class XGame(Game):
    """One run of a program in an XSession: its window, input helpers and grabs (the rest is
    game.Game's).

    With `own_renderer` the program chooses its renderer as it does for a player; `extra_env`
    sets variables of its environment (None takes one away); `cpus`, a set of CPU numbers, pins
    the whole process to them from its start."""

    video_driver = "x11"

    def __init__(self, session, program, name=None, checks_way_in=True, own_renderer=False,
                 extra_env=None, cpus=None):
        super().__init__(session, program, name, checks_way_in)
        self.x = session.display
        env = self.environment(extra_env, software_renderer=not own_renderer)

        def before_exec():
            die_with_harness()
            if cpus:
                os.sched_setaffinity(0, cpus)

        with open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen([self.program], env=env, stdin=subprocess.DEVNULL,
                                         stdout=err, stderr=err, start_new_session=True,
                                         preexec_fn=before_exec)
        self.window = self._find_window()
        self.origin = self.x.origin(self.window)
        self._ensure_focus()

    # The window ---------------------------------------------------------------------------

    def _find_window(self):
        # Choosing its renderer, the program may try OpenGL renderers first, each of which
        # replaces the window by a new one (on Xorg, where the server offers direct rendering).
        # The icon is set once the renderer exists; the window taken is one with the icon that
        # stays the program's for a while.
        def found():
            self._check_alive("while opening its window")
            wins = [w for w in self.x.windows_of(self.proc.pid, self.name)
                    if self.x.prop(w, "_NET_WM_ICON")]
            return wins and max(wins, key=lambda w: self.size(w)[0] * self.size(w)[1])

        what = f"a viewable window of {self.name} (pid {self.proc.pid})"
        deadline = time.monotonic() + 15
        while True:
            window = wait_until(found, max(deadline - time.monotonic(), 0), what,
                                interval=0.02)
            if wait_settled(found, what, quiet=0.25, timeout=15) == window:
                return window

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
        return self.x.viewable(self.window)

    def fullscreen(self):
        """The window manager shows the window full screen."""
        state = self.x.prop(self.window, "_NET_WM_STATE") or []
        return self.x.atom("_NET_WM_STATE_FULLSCREEN") in state

    def close_control(self):
        """Asks the window manager to close the window, as its close button does."""
        d = self.x
        d.send_client_message(d.root, self.window, "_NET_CLOSE_WINDOW", [0, 2],
                              (1 << 19) | (1 << 20))

    def delete_window(self, sync=True):
        """Sends WM_DELETE_WINDOW straight to the window."""
        d = self.x
        d.send_client_message(self.window, self.window, "WM_PROTOCOLS",
                              [d.atom("WM_DELETE_WINDOW"), 0], 0, sync=sync)

    # Input (XTEST through xdotool, without --window) -------------------------------------------

    def key(self, name, hold=HOLD):
        name = _key(name)
        self.session.xdotool("keydown", name, "sleep", hold, "keyup", name)

    def keydown(self, name):
        self.session.xdotool("keydown", _key(name))

    def keyup(self, name):
        self.session.xdotool("keyup", _key(name))

    def chord(self, *names, hold=HOLD):
        """Presses the keys in order, holds them, releases them in reverse order."""
        names = [_key(n) for n in names]
        args = [a for n in names for a in ("keydown", n)] + ["sleep", hold]
        args += [a for n in reversed(names) for a in ("keyup", n)]
        self.session.xdotool(*args)

    def burst(self, names, times):
        """The chord of the keys `times` times, with no pause at all."""
        chord = [a for n in map(_key, names) for a in ("keydown", n)]
        chord += [a for n in reversed([_key(n) for n in names]) for a in ("keyup", n)]
        self.session.xdotool(*[a for _ in range(times) for a in chord])

    def type(self, text):
        # --delay 100: each key is held ~50 ms
        self.session.xdotool("type", "--delay", 100, "--", text)

    def move(self, x, y):
        """Moves the pointer to pixel (x, y) of the drawing area."""
        self.pointer = (x, y)
        self.session.xdotool("mousemove", self.origin[0] + x, self.origin[1] + y)

    def point(self, x, y):
        """Moves the pointer to point (x, y) of the window, wherever the window is now."""
        self.pointer = None
        left, top = self.x.origin(self.window)
        self.session.xdotool("mousemove", left + x, top + y)

    def move_outside(self):
        """Moves the pointer off the window, to the screen corner farthest from it."""
        w, h = self.session.screen
        corners = [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)]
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

    # Grabs ---------------------------------------------------------------------------------------

    def grab(self):
        """The drawing area as it is shown now."""
        self._check_alive("while grabbing")
        w, h = self.size()
        if (w, h) != (WIDTH, HEIGHT):
            raise E2EFailure(f"window is {w}x{h}, expected a {WIDTH}x{HEIGHT} drawing area")
        try:
            pixels = self.x.grab(self.window, WIDTH, HEIGHT)
        except E2EFailure as e:
            self._lost_window(e)
        self.last = Shot(pixels, time.monotonic())
        return self.last

    def window_shot(self):
        """(width, height, pixels) of the whole window, the pixels 0xRRGGBB row by row."""
        self._check_alive("while grabbing")
        w, h = self.size()
        try:
            return w, h, self.x.grab(self.window, w, h)
        except E2EFailure as e:
            self._lost_window(e)

    def _lost_window(self, error):
        """Fails with what became of the program and its windows when a grab failed."""
        time.sleep(0.2)  # a program on its way out has gone by now
        self._check_alive(f"({error})")
        now = [f"{w:#x}" + (" with its icon" if self.x.prop(w, "_NET_WM_ICON") else "")
               for w in self.x.windows_of(self.proc.pid, self.name)]
        self.fail(f"{error}; {self.name} runs on, its viewable windows now: "
                  f"{', '.join(now) or 'none'}")
