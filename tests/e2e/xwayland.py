"""The programs as X clients of a headless sway's Xwayland, as GNOME's and KDE's users run them by
default (XwaylandSession): the X session's keys (XTEST) and grabs (XGetImage) on sway's
Xwayland, the seat's pointer, sway's focus. Used by servers.py and test_wayland.py.

The games run as the harness's user, X clients as on any X server; sway and its Xwayland run as
the Wayland session's user, who lets this one in (xhost).
"""

import os
import pwd
import shutil
import subprocess
import time

from session import XSession
from wayland import OTHER_OUTPUT, OUTPUT, WaylandSession, nodes
from x11 import Display, E2EFailure, wait_until
from x_game import HOLD, XGame


class XwaylandGame(XGame):
    """XGame with the seat's pointer (wayvnc's), keys still through XTEST. XTEST's pointer
    stays inside Xwayland: sway would never see a click of it, nor focus the window for it as
    it does for a player's; and the seat's pointer, coming back over the window, would put
    Xwayland's where it is."""

    def _seat(self):
        return self.session.wayland.rfb

    def move(self, x, y):
        self.pointer = (x, y)
        self._seat().pointer_event(self.origin[0] + x, self.origin[1] + y)

    def point(self, x, y):
        self.pointer = None
        left, top = self.x.origin(self.window)
        self._seat().pointer_event(left + x, top + y)

    def move_outside(self):
        self.pointer = None
        self.session.wayland.park_pointer()

    def button_down(self, button=1):
        seat = self._seat()
        seat.pointer_event(*seat.pointer, seat.buttons | 1 << (button - 1))

    def button_up(self, button=1):
        seat = self._seat()
        seat.pointer_event(*seat.pointer, seat.buttons & ~(1 << (button - 1)))

    def click(self, x=None, y=None, button=1, hold=HOLD):
        if x is not None:
            self.move(x, y)
        self.button_down(button)
        # wayvnc reads its socket between pictures: a press and its release read together
        # would reach the window together.
        self.session.wayland.sync_input(0)
        time.sleep(hold)
        self.button_up(button)


class XwaylandSession(XSession):
    """XSession's games, keys (XTEST) and grabs (XGetImage) on the Xwayland of a headless
    sway (`wayland`, a WaylandSession with its devices from wayvnc, whose pointer the games
    take: XwaylandGame). The screen is the first
    output, of `screen` pixels; the root window spans the second too. sway is the window
    manager: it focuses the games' windows and takes the focus away."""

    server = "xwayland"

    def __init__(self, screen=(1280, 720), layout="us"):
        for tool in ("Xwayland", "xhost"):
            if not shutil.which(tool):
                raise E2EFailure(f"{tool} not found; install the packages xwayland "
                                 "x11-xserver-utils")
        self.screen = tuple(screen)
        self.home = None
        self.procs = []
        self.display = None
        self.other = None
        self.wayland = WaylandSession(layout=layout, screen=screen, xwayland=True)
        try:
            self.name = self.wayland.x_display
            self._let_in()
            self.display = wait_until(self._connect, 15, f"sway's Xwayland on {self.name}")
            # XTEST's keyboard starts on a US map, and its first key would put that on the
            # core keyboard: the layout goes onto every keyboard of the server.
            self.set_layout(layout)
        except BaseException:
            self.close()
            raise

    def _let_in(self):
        """Lets this user's clients into the Xwayland of the Wayland session's user. The first
        X client makes sway start Xwayland."""
        if not self.wayland.owner:
            return
        env = self.wayland.env()
        env["DISPLAY"] = self.name
        me = pwd.getpwuid(os.geteuid()).pw_name
        done = subprocess.run(["xhost", f"+si:localuser:{me}"], env=env,
                              user=self.wayland.owner[0], group=self.wayland.owner[1],
                              extra_groups=[], capture_output=True, text=True, timeout=30,
                              cwd=self.wayland.home)
        if done.returncode != 0:
            raise E2EFailure(f"xhost on sway's Xwayland failed: {done.stderr.strip()}")

    def _connect(self):
        try:
            return Display(self.name)
        except E2EFailure:
            return None

    @property
    def compositor(self):
        """sway's process, whose end takes its Xwayland with it."""
        return self.wayland.procs[0]

    def launch(self, program, name=None, checks_way_in=True, own_renderer=False, extra_env=None,
               cpus=None):
        # A window opens on the output with the focus, which a test may have left on the other.
        self.wayland.command(f"focus output {OUTPUT}")
        self.wayland.park_pointer()
        return XwaylandGame(self, program, name, checks_way_in, own_renderer, extra_env, cpus)

    def env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("WAYLAND", "XAUTH"))}
        env["DISPLAY"] = self.name
        return env

    def view(self, game):
        """The node of the game's window in sway's tree; None when it has none."""
        return next((n for n in nodes(self.wayland.tree()) if n.get("window") == game.window),
                    None)

    def focus_elsewhere(self):
        """Keyboard focus leaves every window: the empty workspace of the other output takes
        it, and the game's stays on show."""
        self.wayland.command(f"focus output {OTHER_OUTPUT}")
        wait_until(lambda: not any(n.get("focused") and n.get("window")
                                   for n in nodes(self.wayland.tree())),
                   5, "no window to have the focus")

    def focus_back(self, game):
        self.wayland.command(f"focus output {OUTPUT}")
        self.wayland.command(f"[id={game.window}] focus")
        wait_until(lambda: (self.view(game) or {}).get("focused"), 5,
                   "the game window to take the focus back")

    def set_layout(self, layout):
        # Quiet: setxkbmap warns that Xwayland's map is the compositor's to set, and the
        # compositor's is this layout too.
        subprocess.run(["setxkbmap", "-display", self.name, "-rules", "evdev", "-model",
                        "pc105", "-layout", layout], check=True, env=self.env(), timeout=20,
                       capture_output=True)

    def close(self):
        if self.display:
            # Once the compositor is gone, so is Xwayland: Xlib would end this process for the
            # lost connection.
            if self.compositor.poll() is None:
                self.display.close()
            self.display = None
        self.wayland.close()
