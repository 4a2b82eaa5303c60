"""X servers on a free display with openbox, ready for games: Xvfb or Xorg on the dummy driver
(XSession), and a 1920 x 1080 screen (BigScreen). Used by servers.py, case.py, tests and tools."""

import math
import os
import select
import shutil
import subprocess
import tempfile
import time
import unittest

from processes import die_with_harness, log_tail, stop
from x11 import Display, E2EFailure, wait_until
from x_game import XGame


def modeline(width, height, hertz=60):
    """An xorg.conf modeline near `hertz`: CVT's blanking for 1280 x 720 (hsync from 64 to 192
    pixels past the picture, 384 in all; vsync 3 to 8 lines past it, 28 in all) and its pixel
    clock rounded down to 0.25 MHz. 1280 x 720 gives 74.50 MHz, 59.86 Hz, as a monitor does; at
    50, 62.00 MHz, 49.81 Hz. Its mode is named "WxH_<hertz>". Returns (the line, its refresh
    rate in Hz)."""
    h_total, v_total = width + 384, height + 28
    clock = math.floor(h_total * v_total * hertz / 250e3) * 0.25
    line = (f'Modeline "{mode_name(width, height, hertz)}" {clock:.2f} {width} {width + 64} '
            f"{width + 192} {h_total} {height} {height + 3} {height + 8} {v_total} -hsync +vsync")
    return line, clock * 1e6 / (h_total * v_total)


def mode_name(width, height, hertz=60):
    return f"{width}x{height}_{hertz}"


# The rates of the dummy display's modes, all of the screen's size, so that a mode change
# leaves the screen as it was; it starts on the first.
MODE_RATES = (60, 50)


def xorg_config(width, height):
    """An xorg.conf for one screen on the dummy video driver, needing no input devices (nor
    udev to find them)."""
    lines = "\n  ".join(modeline(width, height, hertz)[0] for hertz in MODE_RATES)
    modes = " ".join(f'"{mode_name(width, height, hertz)}"' for hertz in MODE_RATES)
    return f"""Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  {lines}
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual {width} {height}
    Modes {modes}
  EndSubSection
EndSection
"""


def _xvfb(session, fd):
    return ["Xvfb", "-displayfd", str(fd), "-screen", "0", "%dx%dx24" % session.screen, "-r",
            "-nolisten", "tcp", "-noreset", *session.xvfb_options]


def _xorg(session, fd):
    config = os.path.join(session.home, "xorg.conf")
    with open(config, "w") as f:
        f.write(xorg_config(*session.screen))
    return ["Xorg", "-displayfd", str(fd), "-r", "-noreset", "-nolisten", "tcp", "-config",
            config, "-logfile", os.path.join(session.home, "xorg.log")]


# Each server: its program, the Debian packages that bring what it needs, its command line.
# -r: no auto-repeat, or a held key floods the 15-code buffer.
SERVERS = {
    "xvfb": ("Xvfb", "xvfb", _xvfb),
    "xorg": ("Xorg", "xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils", _xorg),
}

# What Xorg says when it will not run for this user: a set-uid Xorg takes a -config only
# relative to its own folders, and Debian's wrapper lets only console users start it.
XORG_REFUSALS = ("elevated privileges", "Only console users are allowed")


class XSession:
    """An X server on a free display with openbox running and ready: Xvfb, or with
    server="xorg" an Xorg on the dummy video driver, whose display reports a refresh rate as a
    monitor does (Xvfb reports 0 Hz). `screen` is its size; `layout` an XKB layout, set with
    the evdev key codes both servers then share. `name` is the display (":N"); `server` says
    which server it is."""

    screen = (1024, 768)
    xvfb_options = ()  # more options for Xvfb, such as an extension to leave out

    def __init__(self, server="xvfb", screen=None, layout=None):
        if server not in SERVERS:
            raise ValueError(f"unknown X server {server!r}: one of {', '.join(SERVERS)}")
        self.server = server
        program, packages, _ = SERVERS[server]
        if screen:
            self.screen = tuple(screen)
        for tool in (program, "openbox", "xdotool") + (("xrandr",) if server == "xorg" else ()):
            if not shutil.which(tool):
                raise E2EFailure(f"{tool} not found; install the packages {packages} openbox "
                                 "xdotool")
        self.home = tempfile.mkdtemp(prefix="grazer-e2e-home-")
        self.procs = []
        self.display = None
        self.other = None  # the harness's own window that takes the focus away, and its client
        try:
            self._start_server()
            if layout or server == "xorg":
                # Xorg without input devices starts on the old xfree86 key codes; Xvfb on evdev.
                self.set_layout(layout or "us")
            if server == "xorg":
                self._check_refresh_rate()
            self._start_openbox()
        except BaseException:
            self.close()
            raise

    def _start_server(self):
        program, _, command = SERVERS[self.server]
        log_name = f"{self.server}.stderr"
        read_end, write_end = os.pipe()
        with open(os.path.join(self.home, log_name), "wb") as log:
            server = subprocess.Popen(
                command(self, write_end), pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                stderr=log, start_new_session=True, preexec_fn=die_with_harness)
        os.close(write_end)
        self.procs.append(server)
        number = b""
        deadline = time.monotonic() + 15
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or server.poll() is not None:
                    self._refused(program, log_name)
                    raise E2EFailure(f"{program} did not report its display: "
                                     + self._log(log_name))
                if select.select([read_end], [], [], left)[0]:
                    chunk = os.read(read_end, 16)
                    if not chunk:
                        self._refused(program, log_name)
                        raise E2EFailure(f"{program} closed -displayfd: " + self._log(log_name))
                    number += chunk
        finally:
            os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.display = Display(self.name)
        root = self.display.attributes(self.display.root)
        if (root.width, root.height) != self.screen:
            raise E2EFailure(f"screen is {root.width}x{root.height}, wanted "
                             "%dx%d" % self.screen)

    def _refused(self, program, log_name):
        """Skips, naming the reason, when the server will not run for a user who is not root."""
        said = self._log(log_name)
        if os.geteuid() != 0 and any(r in said for r in XORG_REFUSALS):
            raise unittest.SkipTest(f"{program} does not run for this user (it needs root "
                                    f"here, as CI runs): {said.strip().splitlines()[-1]}")

    def set_layout(self, layout):
        """The XKB layout of the keyboard, on the evdev key codes (Right Alt is key 108)."""
        subprocess.run(["setxkbmap", "-display", self.name, "-rules", "evdev", "-model",
                        "pc105", "-layout", layout], check=True, env=self.env(), timeout=20)

    def refresh_rate(self):
        """The refresh rate the display reports for its current mode, in Hz (xrandr's)."""
        done = subprocess.run(["xrandr", "--display", self.name, "--query"], env=self.env(),
                              capture_output=True, text=True, timeout=20)
        for line in done.stdout.splitlines():
            for field in line.split():
                if field.endswith(("*", "*+")):
                    return float(field.rstrip("*+"))
        raise E2EFailure(f"xrandr shows no current mode:\n{done.stdout}{done.stderr}")

    def switch_mode(self, hertz):
        """Switches Xorg's output to its mode of the screen's size at `hertz` (one of
        MODE_RATES), as `xrandr --output ... --mode ...` does; returns the rate it reports."""
        done = subprocess.run(["xrandr", "--display", self.name, "--query"], env=self.env(),
                              capture_output=True, text=True, timeout=20)
        output = next((line.split()[0] for line in done.stdout.splitlines()
                       if " connected" in line), None)
        if output is None:
            raise E2EFailure(f"xrandr shows no connected output:\n{done.stdout}{done.stderr}")
        subprocess.run(["xrandr", "--display", self.name, "--output", output, "--mode",
                        mode_name(*self.screen, hertz)], check=True, env=self.env(), timeout=20)
        wanted = round(modeline(*self.screen, hertz)[1], 2)
        return wait_until(lambda: abs(self.refresh_rate() - wanted) < 0.01 and wanted, 5,
                          f"the display to report {wanted} Hz")

    def _check_refresh_rate(self):
        # The point of this server is a display with a beat: never run on one without.
        wanted = round(modeline(*self.screen)[1], 2)
        rate = self.refresh_rate()
        if abs(rate - wanted) > 0.01:
            raise E2EFailure(f"the dummy display reports {rate} Hz, its modeline {wanted} Hz")

    def _start_openbox(self, *options, replacing=None):
        env = self.env()
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        with open(os.path.join(self.home, "openbox.log"), "ab") as log:
            self.procs.append(subprocess.Popen(
                ["openbox", "--sm-disable", *options], env=env, stdout=subprocess.DEVNULL,
                stderr=log, start_new_session=True, preexec_fn=die_with_harness))
        d = self.display
        if replacing is not None:
            try:
                replacing.wait(15)
            except subprocess.TimeoutExpired:
                raise E2EFailure("openbox did not end when another replaced it: "
                                 + self._log("openbox.log")) from None

        def wm_running():
            check = d.prop(d.root, "_NET_SUPPORTING_WM_CHECK")
            return check and d.attributes(check[0]) is not None

        wait_until(wm_running, 15, "openbox to start")

        # A window mapped while openbox is still starting is never shown: map throw-away
        # windows until openbox frames one; only then is it ready for the game's.
        def framed(probe):
            parent, _ = d.children(probe)
            return parent not in (None, d.root) and d.viewable(probe)

        deadline = time.monotonic() + 15
        while True:
            probe = d.create_window(0, 0, 50, 50)
            try:
                wait_until(lambda: framed(probe), 0.5, "openbox to frame a probe window")
                break
            except E2EFailure:
                if time.monotonic() > deadline or self.procs[-1].poll() is not None:
                    raise E2EFailure("openbox never framed a window: "
                                     + self._log("openbox.log"))
            finally:
                d.destroy_window(probe)

    def window_manager(self):
        """The openbox this session started last, while it runs; None once it has ended."""
        running = [p for p in self.procs if p.args[0] == "openbox" and p.poll() is None]
        return running[-1] if running else None

    def start_window_manager(self, replace=False):
        """Starts openbox again once the last one has ended, or with `replace` one that takes
        over from the one running (openbox --replace), which then ends; returns once the new one
        frames windows."""
        if replace:
            self._start_openbox("--replace", replacing=self.window_manager())
        else:
            self._start_openbox()

    def _log(self, name):
        return log_tail(os.path.join(self.home, name))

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

    def launch(self, program, name=None, checks_way_in=True, own_renderer=False, extra_env=None,
               cpus=None):
        return XGame(self, program, name, checks_way_in, own_renderer, extra_env, cpus)

    def focus_elsewhere(self):
        """Gives the keyboard focus to a window of the harness's own, which ignores every key:
        a second X client's, mapped once and raised again each time."""
        if self.other is None:
            client = Display(self.name)
            self.other = (client, client.create_window(0, 0, 150, 150, 0xFFFFFF))
            window = self.other[1]
            wait_until(lambda: self.display.viewable(window), 10, "the harness's window to show")
            # In the screen's corner, clear of a centred game window, whose grabs it would spoil.
            self.xdotool("windowmove", "--sync", window, 0, 0)
        window = self.other[1]
        self.xdotool("windowactivate", "--sync", window)
        wait_until(lambda: has_focus(self, window), 5, "the harness's window to take the focus")

    def focus_back(self, game):
        """Gives the focus back to the game's window, as the window manager does on Alt+Tab."""
        self.xdotool("windowactivate", "--sync", game.window)
        wait_until(lambda: has_focus(self, game.window), 5,
                   "the game window to take the focus back")

    def close(self):
        if self.other:
            self.other[0].close()
            self.other = None
        if self.display:
            self.display.close()
            self.display = None
        for proc in reversed(self.procs):
            stop(proc)
        self.procs = []
        shutil.rmtree(self.home, ignore_errors=True)


def has_focus(session, window):
    """The window, or a window inside it or around it (the window manager's frame), has the
    keyboard focus."""
    x = session.display
    f = x.focus()
    return f == window or window in x.children(f)[1] or f in x.children(window)[1]


class BigScreen(XSession):
    """The harness's X session on a 1920 x 1080 screen instead of its 1024 x 768, so a window of
    1280 x 960 and a full screen fit on it."""
    screen = (1920, 1080)
