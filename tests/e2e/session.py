"""An X server (Xvfb, or Xorg with the dummy video driver) with openbox, and a running grazer8 /
grazer32: window, real input, grabs, waits, standard error, exit and the way into play; a game
in a window of any size (ScaledGame) on a 1920 x 1080 screen (BigScreen). Used by case.py,
servers.py, the tests and the tools."""

import ctypes
import math
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from oracle import (COLOURS, DEATH, HEIGHT, LEVEL_1_FINISHED, PROMPT, START_SCREEN, WIDTH,
                    disc_pixels, edition, ideal_box, near)
from shot import Shot, WindowShot, centre
from x11 import Display, E2EFailure, wait_settled, wait_until

HOLD = 0.05  # seconds a key or button is held: longer than the window's 10 ms poll


class GameLost(E2EFailure):
    """The enemies ate the player's disc before the test's checks were done."""


def vm_rss_kib(pid):
    """The resident memory of a process in KiB; None once it has ended."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def thread_times(pid):
    """{thread id: (name, seconds on a CPU)} of a process's threads; {} once it has ended."""
    out = {}
    base = f"/proc/{pid}/task"
    try:
        tids = os.listdir(base)
    except OSError:
        return out
    for tid in tids:
        try:
            with open(f"{base}/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"{base}/{tid}/schedstat") as f:
                cpu = int(f.read().split()[0]) / 1e9
        except OSError:  # a thread that ended meanwhile
            continue
        out[int(tid)] = (name, cpu)
    return out


def artifact_dir():
    """Where grabs and standard error go: $E2E_ARTIFACTS, or a folder of this user in /tmp."""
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


def log_tail(path):
    """The last 2000 bytes of a server's log, for a failure's message; "" when there is none."""
    try:
        with open(path, "rb") as f:
            return f.read()[-2000:].decode(errors="replace")
    except OSError:
        return ""


# ---------------------------------------------------------------------------------------------
# The X servers.

def modeline(width, height):
    """An xorg.conf modeline near 60 Hz: CVT's blanking for 1280 x 720 (hsync from 64 to 192
    pixels past the picture, 384 in all; vsync 3 to 8 lines past it, 28 in all) and its pixel
    clock rounded down to 0.25 MHz. 1280 x 720 gives 74.50 MHz, 59.86 Hz, as a monitor does.
    Returns (the line, its refresh rate in Hz)."""
    h_total, v_total = width + 384, height + 28
    clock = math.floor(h_total * v_total * 60 / 250e3) * 0.25
    line = (f'Modeline "{width}x{height}_60" {clock:.2f} {width} {width + 64} {width + 192} '
            f"{h_total} {height} {height + 3} {height + 8} {v_total} -hsync +vsync")
    return line, clock * 1e6 / (h_total * v_total)


def xorg_config(width, height):
    """An xorg.conf for one screen on the dummy video driver, needing no input devices (nor
    udev to find them)."""
    line, _ = modeline(width, height)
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
  {line}
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual {width} {height}
    Modes "{width}x{height}_60"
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
                stderr=log, start_new_session=True, preexec_fn=_die_with_harness)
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

    def _check_refresh_rate(self):
        # The point of this server is a display with a beat: never run on one without.
        wanted = round(modeline(*self.screen)[1], 2)
        rate = self.refresh_rate()
        if abs(rate - wanted) > 0.01:
            raise E2EFailure(f"the dummy display reports {rate} Hz, its modeline {wanted} Hz")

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
        return Game(self, program, name, checks_way_in, own_renderer, extra_env, cpus)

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
            _stop(proc)
        self.procs = []
        shutil.rmtree(self.home, ignore_errors=True)


# The AltGr key of a PC keyboard, Right Alt, is X key 108 on the evdev key codes; xdotool would
# take the first key that has the keysym, 92, which no PC keyboard has.
_KEYCODES = {"ISO_Level3_Shift": "108"}


def _key(name):
    """A key name as xdotool takes it: a keysym's name, or a key code."""
    return _KEYCODES.get(name, name)


def has_focus(session, window):
    """The window, or a window inside it or around it (the window manager's frame), has the
    keyboard focus."""
    x = session.display
    f = x.focus()
    return f == window or window in x.children(f)[1] or f in x.children(window)[1]


# ---------------------------------------------------------------------------------------------
# A running game.

class Game:
    """One run of a program in an XSession: its window, input helpers and grabs.

    `checks_way_in` is False on a game that replays a lost one: the prompt and the start
    screen were checked on the first game, so the way into play only waits for what it must.
    With `own_renderer` the program chooses its renderer as it does for a player; `extra_env`
    sets variables of its environment (None takes one away); `cpus`, a set of CPU numbers, pins
    the whole process to them from its start."""

    def __init__(self, session, program, name=None, checks_way_in=True, own_renderer=False,
                 extra_env=None, cpus=None):
        self.session = session
        self.x = session.display
        self.program = os.path.abspath(program)
        self.depth = edition(program)
        self.colour = COLOURS[self.depth]
        self.name = name or os.path.basename(program)
        self.checks_way_in = checks_way_in
        self.pointer = None  # where move() last put the pointer; None off the window
        self.last = None  # the last Shot
        self.artifacts = artifact_dir()
        self.stderr_path = os.path.join(
            self.artifacts, f"{self.name}-{os.getpid()}-{time.monotonic_ns() % 10**9}.stderr")
        env = session.env()
        env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", SDL_AUDIODRIVER="dummy",
                   SDL_VIDEODRIVER="x11")
        if not own_renderer:
            env.update(SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
        for key, value in (extra_env or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        def before_exec():
            _die_with_harness()
            if cpus:
                os.sched_setaffinity(0, cpus)

        with open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen([self.program], env=env, stdin=subprocess.DEVNULL,
                                         stdout=err, stderr=err, start_new_session=True,
                                         preexec_fn=before_exec)
        self.status = None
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

    def window_shot(self):
        """(width, height, pixels) of the whole window, the pixels 0xRRGGBB row by row."""
        self._check_alive("while grabbing")
        w, h = self.size()
        try:
            return w, h, self.x.grab(self.window, w, h)
        except E2EFailure as e:
            self._lost_window(e)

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

    def _lost_window(self, error):
        """Fails with what became of the program and its windows when a grab failed."""
        time.sleep(0.2)  # a program on its way out has gone by now
        self._check_alive(f"({error})")
        now = [f"{w:#x}" + (" with its icon" if self.x.prop(w, "_NET_WM_ICON") else "")
               for w in self.x.windows_of(self.proc.pid, self.name)]
        self.fail(f"{error}; {self.name} runs on, its viewable windows now: "
                  f"{', '.join(now) or 'none'}")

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

    def fail(self, message, error=E2EFailure):
        details = [message]
        if self.last is not None:
            details.append("last grab:\n" + self.last.summary())
            details.append("saved: " + self.save_last("fail"))
        details.append(self.stderr_tail())
        raise error("\n".join(d for d in details if d))

    def save_last(self, label):
        if self.last is None:
            return "(no grab)"
        path = os.path.join(self.artifacts, f"{self.name}-{label}-{os.getpid()}-"
                                            f"{int(time.time() * 1000) % 1000000}.png")
        return self.last.save_png(path)

    def keep_evidence(self, label):
        """Keeps the last grab and the standard error under `label` beside the artifacts;
        returns their paths."""
        kept = []
        if self.last is not None:
            kept.append(self.last.save_png(os.path.join(self.artifacts, f"{label}.png")))
        path = os.path.join(self.artifacts, f"{label}.stderr")
        try:
            os.replace(self.stderr_path, path)
            self.stderr_path = path
            kept.append(path)
        except OSError:
            pass
        return kept

    # Life and exit -------------------------------------------------------------------------------

    def stderr_tail(self):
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
                             + self.stderr_tail())

    def alive(self):
        return self.proc.poll() is None

    def window_thread_cpu(self, seconds):
        """The share of a core (percent) the program's main thread, the window's, uses over
        `seconds`."""
        pid = self.proc.pid
        before, start = thread_times(pid)[pid][1], time.monotonic()
        time.sleep(seconds)
        return 100 * (thread_times(pid)[pid][1] - before) / (time.monotonic() - start)

    def thread_names(self):
        """The names of the program's threads."""
        return [name for name, _ in thread_times(self.proc.pid).values()]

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

    def remove_stderr(self):
        try:
            os.remove(self.stderr_path)
        except OSError:
            pass

    # The way into play -----------------------------------------------------------------------

    def enter_difficulty(self, typed="1"):
        """Answers the difficulty prompt."""
        self.wait_text(1, 1, PROMPT, timeout=10)
        self.type(typed)
        if self.checks_way_in:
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


class BigScreen(XSession):
    """The harness's X session on a 1920 x 1080 screen instead of its 1024 x 768, so a window of
    1280 x 960 and a full screen fit on it."""
    screen = (1920, 1080)


class ScaledGame(Game):
    """A game whose window may have any size: grabs of the whole window, input in window
    points."""

    def resize(self, width, height):
        self.session.xdotool("windowsize", "--sync", self.window, width, height)
        self.wait_size(width, height)

    def wait_size(self, width, height, origin=None):
        what = f"a {width}x{height} window" + (f" at {origin}" if origin else "")
        wait_until(lambda: self.size() == (width, height) and (
            origin is None or self.x.origin(self.window) == origin), 5, what)
        self.origin = self.x.origin(self.window)

    def grab_window(self):
        self.last = WindowShot.of(self)
        return self.last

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

    def point(self, x, y):
        """Moves the pointer to point (x, y) of the window."""
        self.session.xdotool("mousemove", self.origin[0] + x, self.origin[1] + y)

    def move_off_window(self):
        w, h = self.size()
        sw, sh = self.session.screen
        corners = [(0, 0), (sw - 1, 0), (0, sh - 1), (sw - 1, sh - 1)]
        centre = (self.origin[0] + w // 2, self.origin[1] + h // 2)
        x, y = max(corners, key=lambda c: abs(c[0] - centre[0]) + abs(c[1] - centre[1]))
        self.session.xdotool("mousemove", x, y)
