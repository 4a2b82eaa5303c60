"""A running grazer8 / grazer32 on any display server: its environment, waits on its grabs,
evidence, standard error and exit. The base of x_game.XGame and wayland_game.WaylandGame."""

import os
import subprocess
import time

from flows import WayIntoPlay
from oracle import COLOURS, edition
from processes import artifact_dir, stop, thread_times
from shot import WindowShot
from x11 import E2EFailure


class GameLost(E2EFailure):
    """The enemies ate the player's disc before the test's checks were done."""


class Game(WayIntoPlay):
    """One run of a program in a session of a display server. What each server's game adds:
    the process and its window, input (key names as xdotool takes them; move() in drawing-area
    pixels, point() in window points), grab() of the drawing area, window_shot() of the whole
    window, size(), title(), fullscreen(), window_exists() and close_control().

    `checks_way_in` is False on a game that replays a lost one: the prompt and the start
    screen were checked on the first game, so the way into play only waits for what it must."""

    video_driver = None  # SDL_VIDEODRIVER of the server's games

    def __init__(self, session, program, name=None, checks_way_in=True):
        self.session = session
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
        self.status = None

    def environment(self, extra_env, software_renderer=False):
        """The program's environment in the session: `extra_env` sets variables (None takes one
        away); `software_renderer` keeps SDL to its software renderer."""
        env = self.session.env()
        env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", SDL_AUDIODRIVER="dummy",
                   SDL_VIDEODRIVER=self.video_driver)
        if software_renderer:
            env.update(SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
        for key, value in (extra_env or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    # Waits on grabs -----------------------------------------------------------------------------

    def grab_window(self):
        """The whole window as it is shown now, kept as the last grab."""
        self.last = WindowShot.of(self)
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

    # Evidence -----------------------------------------------------------------------------------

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

    def stderr_tail(self):
        try:
            with open(self.stderr_path, "rb") as f:
                tail = f.read()[-1500:].decode(errors="replace").strip()
            return f"{self.name} stderr:\n{tail}" if tail else ""
        except OSError:
            return ""

    def remove_stderr(self):
        try:
            os.remove(self.stderr_path)
        except OSError:
            pass

    # Life and exit ------------------------------------------------------------------------------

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
        self.status = stop(self.proc)
        return self.status
