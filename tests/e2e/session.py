"""Xvfb with openbox, and a running grazer8 / grazer32: window, real input, grabs, waits,
standard error, exit and the way into play. Used by case.py, the tests and the tools."""

import ctypes
import math
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

from oracle import COLOURS, HEIGHT, PROMPT, START_SCREEN, WIDTH, disc_pixels, edition
from shot import Shot, centre
from x11 import Display, E2EFailure, wait_until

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


# ---------------------------------------------------------------------------------------------
# The X server with its window manager.

class XSession:
    """Xvfb on a free display with openbox running and ready."""

    screen = (1024, 768)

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
        size = "%dx%dx24" % self.screen
        with open(os.path.join(self.home, "xvfb.log"), "wb") as log:
            xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-r",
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
        root = self.display.attributes(self.display.root)
        if (root.width, root.height) != self.screen:
            raise E2EFailure(f"screen is {root.width}x{root.height}, wanted {size}")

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

    def launch(self, program, name=None, checks_way_in=True, own_renderer=False, extra_env=None,
               cpus=None):
        return Game(self, program, name, checks_way_in, own_renderer, extra_env, cpus)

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
        return self.x.viewable(self.window)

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
        self.last = Shot(self.x.grab(self.window, WIDTH, HEIGHT), time.monotonic())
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
