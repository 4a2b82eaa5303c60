#!/usr/bin/env python3
"""What is Wayland's own, in a headless sway (wayland.py; the behaviour cases every server
shares are test_servers.py's): the picture drawn at the output's own pixels at scales 1 and 2,
windowed and full screen, with the disc under the pointer; the app_id naming the installed
desktop entry, from which the compositor takes the icon (SDL's window icon is ignored here);
the pointer over a bar of a window, read as outside and shown by sway; the compositor's close
request ignored; Right Alt as Alt on a US layout; a window on a workspace nobody sees drawing
again when it comes back. After each input the picture must change within a few seconds.

And the compositor under the program: killed during play (sway, natively and with the program
on its Xwayland), the program ends at once with status 1 and one line of why; a compositor with
no seat (headless weston), a named reason and status 1, no crash; a connection handed over in
WAYLAND_SOCKET; a keyboard the seat gains after the start types at the prompt, as one unplugged
and plugged back in does. The output's mode switched between 60 Hz and 50 Hz during play, in
a window and full screen: the pictures keep to the new beat within a second.

Usage: test_wayland.py PATH/TO/grazer8|grazer32 [unittest options]
"""

import array
import os
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import case
import flows
import moves
import rfb
import wayland
from game import GameLost
from oracle import (DEATH, FONT, HEIGHT, PROMPT, START_SCREEN, WIDTH, corner_remnant,
                    disc_pixels, ideal_box, mega_chow, near, picture_rect)
from processes import artifact_dir, stop
from shot import Shot
from wayland import WaylandSession
from weston import WestonSession
from x11 import E2EFailure, wait_settled, wait_until
from xwayland import XwaylandSession

SHOWN = 5.0  # seconds an input has to show in the picture
GONE = 0.100  # seconds in which the program must end once its compositor has gone
RIGHT_ALT, Q = rfb.qemu_code(100), rfb.qemu_code(16)  # by their places on the keyboard


def text_page(text, colour):
    """The page of a screen that shows one line of text on row 1 and nothing else."""
    px = array.array("I", bytes(4 * WIDTH * HEIGHT))
    for i, ch in enumerate(text):
        glyph = FONT[ord(ch)]
        for y in range(8):
            for x in range(8):
                if glyph[y] & (0x80 >> x):
                    px[y * WIDTH + 8 * i + x] = colour
    return Shot(px, 0.0)


def enemy_pixels(game, win, step=97):
    """Some of the window pixels in the enemies' colours, as (x, y): every step-th of each."""
    raw = win.px.tobytes()
    out = []
    for colour in (game.colour["enemy"], game.colour["stunned"]):
        pattern = struct.pack("=I", colour)
        at = raw.find(pattern)
        while at >= 0:
            if at % 4 == 0:
                out.append((at // 4 % win.width, at // 4 // win.width))
                at = raw.find(pattern, at + 4 * step)
            else:
                at = raw.find(pattern, at + 1)
    return out


def level_one_target(game):
    """Enters the line typed at the prompt and starts play; the MegaChow target of level 1,
    7.5 times the difficulty in tenths (75 at the 1 an empty line gives)."""
    game.key("Return")
    game.wait_text(1, 1, START_SCREEN, timeout=SHOWN)
    game.move(320, 240)
    game.key("space")
    shot = game.wait_text(1, 52, "Peta-blast", timeout=SHOWN)
    return (mega_chow(shot) or (None, None))[1]


class SwayTestCase(case.GameTestCase):
    """One headless sway per test class."""

    layout, screen, scale = "us", (1024, 768), 1
    devices = True  # wayvnc's keyboard and pointer on the seat from the start

    @classmethod
    def setUpClass(cls):
        cls.session = WaylandSession(cls.layout, cls.screen, cls.scale, cls.devices)

    def launch(self, program=None, session=None):
        game = (session or self.session).launch(program or case.PROGRAM,
                                                checks_way_in=self.first_game)
        self.games.append(game)
        return game

    def window(self, game):
        """The whole window at the output's pixels."""
        return game.grab_window()

    def wait_window(self, game, check, what, describe=None):
        return game.wait_for(check, what, SHOWN, describe=describe,
                             grab=lambda: self.window(game))


class WindowTest(SwayTestCase):
    @case.replay_if_lost
    def test_pointer_over_a_bar_reads_outside_and_shows(self):
        # sway draws the pointer into its pictures: over a bar it shows, over the drawing area
        # the game hides it.
        game = self.launch()
        game.enter_difficulty("1")
        self.session.command(f"[con_id={game.con_id}] resize set 1000 482")
        rect = picture_rect(1000, 482)
        self.assertEqual(rect, (180, 1, 640, 480))
        page = text_page(START_SCREEN, game.colour["white"])
        self.wait_window(game, lambda s: (s.width, s.height) == (1000, 482) and s.shows(page, rect),
                         f"the start screen in {rect} of a 1000 x 482 window")
        game.key("space")
        self.wait_window(game, lambda s: s.area(rect) and s.area(rect).text(1, 52, 10) ==
                         "Peta-blast", "the HUD")
        player = game.colour["player"]
        for point, disc in (((50, 250), None), ((280, 201), (100, 200)), ((950, 400), None),
                            ((180, 100), (0, 99)), ((819, 480), (639, 479))):
            game.point(*point)

            def shows(s):
                area = s.area(rect)
                if area is None:
                    return None
                if area.top_line() == DEATH:
                    raise GameLost("the enemies ended the game")
                want = corner_remnant() if disc is None else disc_pixels(*disc, 10)
                if area.pixels_of(player) != want:
                    return None
                # The bars are black but for the pointer, which shows over a bar only.
                bars = [(x, y) for y in range(s.height)
                        for x in (*range(rect[0]), *range(rect[0] + rect[2], s.width))
                        if s.px[y * s.width + x] != 0]
                if disc is None:
                    px, py = point
                    return bars and all(px - 2 <= x <= px + 32 and py - 2 <= y <= py + 32
                                        for x, y in bars)
                return not bars

            self.wait_window(game, shows, f"the disc at {disc or '(-1, -1)'} and the pointer "
                             f"{'hidden' if disc else 'shown'} at window point {point}",
                             describe=lambda s: f"green at {s.green_box()}")

    @case.replay_if_lost
    def test_the_compositors_close_request_is_ignored(self):
        game = self.launch()
        game.start_play("1", at=(320, 240))
        for _ in range(3):
            game.close_control()
        game.stays(lambda s: game.window_exists() and s.text(1, 52, 10) == "Peta-blast",
                   "the game window with its HUD after the close requests", duration=0.5)
        game.move(200, 300)
        game.wait_player(200, 300, "the player's disc after the close requests", timeout=SHOWN)
        game.key("Escape")
        self.assertEqual(game.wait_exit(SHOWN), 0)

    def test_a_window_on_a_workspace_nobody_sees_draws_again_when_it_comes_back(self):
        game = self.launch()
        game.start_play("1", at=(320, 240))
        game.wait_player(320, 240)
        self.session.hide(game)
        time.sleep(0.5)
        self.assertTrue(game.alive())
        self.session.focus_back(game)
        # Without the focus the player stood at (-1, -1), where the enemies may have caught it
        # or a chow under the corner fed it: any of these pictures shows the window drawing.
        game.wait_for(lambda s: s.text(1, 52, 10) == "Peta-blast" or moves.lost(s)
                      or s.top_line().startswith("Level 1 Finished!"),
                      "the HUD, the game-over text or the level screen after the window came "
                      "back", SHOWN)
        if game.last.text(1, 52, 10) == "Peta-blast":
            game.move(300, 200)
            game.wait_player(300, 200, "the disc following the pointer again", timeout=SHOWN)

    def test_right_alt_on_a_us_layout_is_alt(self):
        # Right Alt+Q is Alt+Q, whose code the line editor ignores (AltGr on a German layout is
        # test_servers.py's); Right Alt alone is a key of the key table.
        game = self.launch()

        def right_alt_q():
            for code, down in ((RIGHT_ALT, True), (Q, True), (Q, False), (RIGHT_ALT, False)):
                game.raw_key(code, down)
                self.session.sync_input(0.05)

        flows.right_alt_with_q(self, game, right_alt_q, "", lambda: game.key("Alt_R"),
                               timeout=SHOWN)

    def test_app_id_names_the_installed_desktop_entry(self):
        # The compositor finds the window's icon and name through the desktop entry whose name
        # is the app_id: the one the build installs must be it.
        game = self.launch()
        app_id = game.app_id()
        self.assertEqual(app_id, os.path.basename(case.PROGRAM))
        build = os.path.dirname(os.path.abspath(case.PROGRAM))
        root = tempfile.mkdtemp(prefix="grazer-install-")
        self.addCleanup(shutil.rmtree, root, True)
        subprocess.run(["cmake", "--install", build, "--prefix", root], check=True,
                       capture_output=True, timeout=60)
        entry = os.path.join(root, "share", "applications", f"{app_id}.desktop")
        self.assertTrue(os.path.isfile(entry), f"{entry} installed")
        with open(entry) as f:
            lines = f.read().splitlines()
        self.assertIn(f"Exec={root}/games/{app_id}", lines)
        icon = [line[5:] for line in lines if line.startswith("Icon=")]
        self.assertEqual(len(icon), 1, "one Icon line")
        self.assertTrue(any(os.path.isfile(os.path.join(d, f"{icon[0]}.png"))
                            for d, _, _ in os.walk(os.path.join(root, "share", "icons"))),
                        f"the icon {icon[0]} installed")


class ScaleTest(SwayTestCase):
    """At the output's own pixels: the prompt pixel for pixel against the sharp rule at device
    resolution, windowed (a whole multiple and between them) and full screen, and the disc under
    the pointer in each. A picture drawn at logical size and enlarged by the compositor fails
    at scale 2, where those differ."""

    screen = (1920, 1080)
    CASES = [("window", (640, 480)), ("window", (700, 500)), ("window", (900, 400)),
             ("full screen", None)]

    def show_as(self, game, size):
        """The window at `size` logical points, or full screen for None; returns its size in
        the output's pixels once sway and the program agree on it."""
        s = self.session.scale
        logical = (self.screen[0] // s, self.screen[1] // s)
        if size:
            self.session.command(f"[con_id={game.con_id}] resize set {size[0]} {size[1]}")
        else:
            game.chord("Alt_L", "Return")
        want = (size is None, size or logical)
        state = wait_settled(lambda: (game.fullscreen(), game.size()), "the window's size",
                             quiet=0.5, timeout=SHOWN + 5)
        self.assertEqual(state, want, "full screen, and the window's size in logical points")
        return want[1][0] * s, want[1][1] * s

    def back_to_window(self, game):
        if game.fullscreen():
            game.chord("Alt_L", "Return")
            wait_settled(lambda: (game.fullscreen(), game.size()), "the window's size",
                         quiet=0.5, timeout=SHOWN + 5)

    def scene(self):
        s = self.scale
        game = self.launch()
        prompt = game.wait_text(1, 1, PROMPT, timeout=10)
        self.assertEqual(game.size(), (640, 480), "the window in logical points")
        page = text_page(PROMPT, game.colour["white"])
        self.assertEqual(prompt.px, page.px, "the prompt alone, pixel for pixel")
        # At the prompt, which does not change: the picture at the output's pixels.
        for kind, size in self.CASES:
            device = self.show_as(game, size)
            rect = picture_rect(*device)
            self.wait_window(game, lambda w: (w.width, w.height) == device and w.shows(page, rect),
                             f"the prompt in {rect} of a {kind} of {device} pixels",
                             describe=lambda w: f"{w.width}x{w.height}: "
                                                f"{w.fault(page, rect) or 'bars not black'}")
            self.back_to_window(game)

        # In play: the disc under the pointer, at places away from the enemies.
        self.show_as(game, (640, 480))
        game.type("1")
        game.key("Return")
        game.wait_text(1, 1, START_SCREEN, timeout=SHOWN)
        game.move(320, 240)
        game.key("space")
        game.wait_text(1, 52, "Peta-blast", timeout=SHOWN)
        for kind, size in self.CASES:
            device = self.show_as(game, size)
            rect = picture_rect(*device)
            x0, y0, w, h = rect
            last = None
            for _ in range(2):
                crowd = enemy_pixels(game, self.window(game))
                grid = [(x0 + w * i // 8, y0 + h * j // 8) for i in range(1, 8)
                        for j in range(2, 8)]
                grid = [p for p in grid if last is None
                        or max(abs(p[0] - last[0]), abs(p[1] - last[1])) > w // 5]
                dx, dy = max(grid, key=lambda p: min((abs(p[0] - e[0]) + abs(p[1] - e[1])
                                                      for e in crowd), default=1e9))
                lx, ly = dx // s, dy // s  # the window point over that output pixel
                last = (lx * s, ly * s)
                page_x = (lx * s - x0) * WIDTH // w
                page_y = (ly * s - y0) * HEIGHT // h
                game.point(lx, ly)
                ideal = ideal_box(disc_pixels(page_x, page_y, 10), rect)

                def found(win):
                    box = win.bars_black(rect) and win.green_box()
                    return box if box and near(box, ideal) else None

                try:
                    box = self.wait_window(game, found, f"the disc at ({page_x}, {page_y}) "
                                           f"under point ({lx}, {ly}) of a {kind} at scale {s}",
                                           describe=lambda win: f"green in {win.green_box()}, "
                                           f"wanted about {[round(v) for v in ideal]}")[1]
                except E2EFailure:
                    if game.last is not None and game.last.box(game.colour["player"]) is None:
                        raise GameLost("no player's disc: the game was lost")
                    raise
                middle = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
                self.assertLessEqual(max(abs(middle[0] - lx * s), abs(middle[1] - ly * s)),
                                     w / WIDTH + 1, f"the disc {box} under the pointer")
            self.back_to_window(game)

    def test_pictures_at_the_outputs_pixels(self):
        self.in_fresh_games(self.scene)

    def test_a_change_of_the_outputs_scale_is_followed(self):
        # sway tells the window it left its output and entered it again, and SDL 2.26 takes the
        # new scale from that: the picture is drawn at the new pixels at once, windowed and full
        # screen.
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        page = text_page(PROMPT, game.colour["white"])
        first = self.scale
        self.addCleanup(self.session.set_scale, first)
        for scale in (3 - first, first):
            self.session.set_scale(scale)
            # The window as it is first, untouched; then full screen.
            for size in ("as it is", None):
                device = (640 * scale, 480 * scale) if size else self.show_as(game, size)
                rect = picture_rect(*device)
                self.wait_window(game, lambda w: (w.width, w.height) == device and
                                 w.shows(page, rect),
                                 f"the prompt in {rect} of {device} pixels at scale {scale}",
                                 describe=lambda w: f"{w.width}x{w.height}: "
                                                    f"{w.fault(page, rect) or 'bars not black'}")
                self.back_to_window(game)


class HighDensityTest(ScaleTest):
    scale = 2


def seconds_to_exit(proc, kill, limit=5.0):
    """Calls kill(); returns the seconds from it to the end of `proc`, None when it still runs
    `limit` seconds later. Its pid file descriptor turns readable the moment it ends."""
    fd = os.pidfd_open(proc.pid)
    try:
        began = time.monotonic()
        kill()
        ended = select.select([fd], [], [], limit)[0]
        took = time.monotonic() - began
    finally:
        os.close(fd)
    return took if ended else None


def said(game):
    """The lines the program wrote on standard error; the sound library's aside."""
    with open(game.stderr_path, errors="replace") as f:
        return [line for line in f.read().splitlines()
                if line.strip() and not line.startswith("ALSA")]


class CompositorGoneTest(case.GameTestCase):
    """Each kill its own sway, under a game in play: the program must end within GONE with
    status 1 and one line naming the cause, as a lost X display has always ended it."""

    @classmethod
    def setUpClass(cls):
        pass  # a session for each kill

    def killed_in_play(self, start, cause):
        """For SIGTERM and SIGKILL, each on a fresh sway: start() returns a game and the
        compositor's process, which the signal then ends."""
        for signum in (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(signal=signum.name):
                game, compositor = start()
                game.start_play("1", at=(320, 240))
                took = seconds_to_exit(game.proc, lambda: os.kill(compositor.pid, signum))
                if took is None:
                    game.fail(f"{game.name} still runs 5 s after {signum.name} ended its "
                              "compositor")
                print(f"\n{self.id()}: {game.name} ended {1000 * took:.1f} ms after "
                      f"{signum.name} to the compositor", file=sys.stderr, flush=True)
                lines = said(game)
                self.assertEqual(game.proc.wait(), 1, "the exit status")
                self.assertEqual(len(lines), 1, f"one line on stderr: {lines}")
                self.assertRegex(lines[0], cause)
                self.assertLessEqual(took, GONE, "seconds from the kill to the end")

    def native(self):
        session = WaylandSession()
        self.addCleanup(session.close)
        game = session.launch(case.PROGRAM)
        self.games.append(game)
        return game, session.procs[0]

    def on_xwayland(self):
        session = XwaylandSession()
        self.addCleanup(session.close)
        game = session.launch(case.PROGRAM, own_renderer=True)
        self.games.append(game)
        return game, session.compositor

    def test_sway_killed_ends_the_native_program(self):
        self.killed_in_play(self.native, r"^grazer(8|32): the Wayland connection was lost: ")

    def test_sway_killed_ends_the_program_on_its_xwayland(self):
        # Xlib's word for it, as on any X server.
        self.killed_in_play(self.on_xwayland, r"^X connection to :\d+ broken")


class SeatlessTest(case.GameTestCase):
    """weston's headless backend offers no seat, where SDL 2.26 crashes as it starts: the
    program must say why it cannot run and end with status 1, whether SDL_VIDEODRIVER names
    Wayland or SDL comes to it by itself (no X display to try first)."""

    session_class = WestonSession

    def run_program(self, extra_env):
        session = self.session
        env = session.env()
        env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", SDL_AUDIODRIVER="dummy", **extra_env)
        log = os.path.join(artifact_dir(), f"{os.path.basename(case.PROGRAM)}-seatless-"
                                           f"{os.getpid()}.stderr")
        proc = session.spawn([session.install(case.PROGRAM)], log, env)
        try:
            status = proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            self.fail("the program still ran 10 s after it started without a seat")
        with open(log, errors="replace") as f:
            text = f.read()
        os.remove(log)
        return status, text

    def test_without_a_seat_the_program_names_it_and_ends_with_status_1(self):
        for extra in ({"SDL_VIDEODRIVER": "wayland"}, {}):
            with self.subTest(env=extra):
                self.assertNotIn("DISPLAY", self.session.env())
                status, text = self.run_program(extra)
                if status < 0:
                    self.fail(f"ended by {signal.Signals(-status).name}; stderr: {text!r}")
                self.assertEqual(status, 1, f"the exit status; stderr: {text!r}")
                self.assertRegex(text, r"^grazer(8|32): no video driver can show the window: "
                                       r"wayland: the compositor offers no seat")
                self.assertEqual(len(text.splitlines()), 1, f"one line: {text!r}")


class HandingSession(WaylandSession):
    """sway whose clients are handed their connection in WAYLAND_SOCKET, as a compositor hands
    it to a program it starts: made in the program's process, so sway takes its pid."""

    def spawn(self, args, log, env=None):
        env = dict(env or self.env())
        path = os.path.join(self.runtime, env.pop("WAYLAND_DISPLAY"))
        slot = os.open(os.devnull, os.O_RDONLY)  # the descriptor the connection takes over
        env["WAYLAND_SOCKET"] = str(slot)

        def connect():
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            client.connect(path)
            os.dup2(client.fileno(), slot)  # the copy stays open across exec; the socket not

        try:
            return self._spawn(args, env, log, preexec=connect, pass_fds=(slot,))
        finally:
            os.close(slot)


class HandedConnectionTest(SwayTestCase):
    """A program started with its connection in WAYLAND_SOCKET (and no WAYLAND_DISPLAY): the
    first to connect takes it, so the program's look for a seat must leave it to SDL."""

    @classmethod
    def setUpClass(cls):
        cls.session = HandingSession(cls.layout, cls.screen, cls.scale)

    def test_a_connection_handed_over_opens_the_window_and_plays(self):
        game = self.launch()
        game.start_play("1", at=(320, 240))
        game.move(200, 300)
        game.wait_player(200, 300, timeout=SHOWN)
        game.key("Escape")
        self.assertEqual(game.wait_exit(SHOWN), 0)


class LateKeyboardTest(SwayTestCase):
    """A seat that gains its keyboard after the program started (sway without input devices,
    then wayvnc): what is typed at the prompt shows there, and Enter starts the game at it."""

    devices = False

    def test_a_keyboard_that_comes_after_the_start_types_at_the_prompt(self):
        session = self.session
        game = self.launch()
        self.assertEqual([d for s in session.message(wayland.IPC_GET_SEATS)
                          for d in s.get("devices", [])], [], "no device on the seat yet")
        time.sleep(0.5)  # the program waits at its prompt, and reads keys, before any comes
        self.assertTrue(game.alive())
        session.add_devices()
        game.wait_text(1, 1, PROMPT, timeout=SHOWN)
        game.type("2.5")
        game.wait_text(1, 1, PROMPT + "2.5", timeout=SHOWN)
        self.assertEqual(level_one_target(game), 188, "the target of level 1 at difficulty 2.5")


class ReplugTest(SwayTestCase):
    """The keyboard of the start unplugged (wayvnc ended) and plugged back in: typing goes on,
    as it did before text input was enabled again for a keyboard that comes late."""

    def unplug(self):
        session = self.session
        session.sync_input()
        session.rfb.close()
        session.rfb = None
        stop(session.vnc)
        session.vnc = None
        wait_until(lambda: not any(s.get("devices") for s in
                                   session.message(wayland.IPC_GET_SEATS)), 5,
                   "the seat to lose wayvnc's keyboard and pointer")

    def test_a_keyboard_unplugged_and_plugged_back_types_on(self):
        game = self.launch()
        game.wait_text(1, 1, PROMPT, timeout=10)
        game.type("1")
        game.wait_text(1, 1, PROMPT + "1", timeout=SHOWN)
        self.unplug()
        time.sleep(0.3)
        self.session.add_devices()
        game.type(".5")
        game.wait_text(1, 1, PROMPT + "1.5", timeout=SHOWN)
        # 7.5 times 15 tenths, rounded to even.
        self.assertEqual(level_one_target(game), 112, "the target of level 1 at difficulty 1.5")


def trace_library():
    """The window thread's trace (tools/present_trace.cpp): as ctest names it, else where the
    build puts it beside the program."""
    return os.environ.get("GRAZER_PRESENT_TRACE") or os.path.join(
        os.path.dirname(os.path.abspath(case.PROGRAM)), "tools", "libgrazer_present_trace.so")


def present_times(path, since, until):
    """The times (time.monotonic()'s seconds) at which the traced program began each present
    between `since` and `until`."""
    try:
        with open(path) as f:
            lines = [line.split() for line in f]
    except OSError:
        return []
    return [int(line[0]) / 1e9 for line in lines
            if len(line) > 1 and line[1] == "P" and since <= int(line[0]) / 1e9 <= until]


class RefreshChangeTest(SwayTestCase):
    """The output switched between modes of 60 Hz and 50 Hz of the same size during play: the
    page changes every frame, so the pictures come at the display's beat, the new one within a
    second of the change. SDL keeps the rate the output had when it connected. On an output as
    large as the window, so that full screen is drawn at the page's own size."""

    screen = (WIDTH, HEIGHT)

    def test_pacing_follows_a_refresh_rate_change_in_a_window(self):
        self.in_fresh_rate_games((60, 50, 60), full=False)

    def test_pacing_follows_a_refresh_rate_change_in_full_screen(self):
        # Started at 50 Hz: the rate the program found at its start is not the one to keep.
        self.in_fresh_rate_games((50, 60, 50), full=True)

    def switch_mode(self, hertz):
        """The games' output at `hertz`, at the same size; the rate sway then reports."""
        self.session.command(f"output {wayland.OUTPUT} mode {WIDTH}x{HEIGHT}@{hertz}Hz")
        rate = self.session.refresh_rate()
        self.assertAlmostEqual(rate, hertz, delta=0.01, msg="the output's rate after the switch")
        return rate

    def in_fresh_rate_games(self, rates, full):
        library = trace_library()
        if not os.path.exists(library):
            raise E2EFailure(f"{library}: no trace library; build the tools")

        def attempt():
            self.addCleanup(self.switch_mode, 60)
            self.switch_mode(rates[0])
            trace = os.path.join(self.session.home, f"trace-{len(self.games)}")
            game = self.session.launch(case.PROGRAM, checks_way_in=self.first_game, extra_env={
                "LD_PRELOAD": self.session.install(library), "GRAZER_TRACE": trace})
            self.games.append(game)
            game.start_play("1", at=(320, 240))
            game.wait_player(320, 240)
            return self.pacing_follows_the_rate(game, trace, rates, full)

        return self.in_fresh_games(attempt, ("Level 1 Finished!",))

    def play_on(self, game, seconds):
        """Plays on for `seconds`, the pointer kept away from the enemies and the chows."""
        deadline = time.monotonic() + seconds
        spot = None
        while time.monotonic() < deadline:
            shot = game.grab()
            if moves.lost(shot):
                game.fail("the game was lost while playing on", GameLost)
            crowd = moves.enemies(game, shot)
            if spot is None or moves.nearest(spot, crowd) < 60:
                spot = moves.safe_spot(crowd + moves.chows(game, shot))
                game.move(*spot)
            time.sleep(0.02)

    def pacing_follows_the_rate(self, game, trace, rates, full):
        where = "full screen" if full else "a window"
        if full:
            game.chord("Alt_L", "Return")
            state = wait_settled(lambda: (game.fullscreen(), game.size()), "the window's state",
                                 quiet=0.5, timeout=SHOWN + 5)
            self.assertEqual(state, (True, (WIDTH, HEIGHT)), "the window after Alt+Enter")
        figures = []
        for hertz in rates:
            rate = self.switch_mode(hertz) if figures else self.session.refresh_rate()
            self.play_on(game, 1.0)  # the second the pacing has to follow
            since = time.monotonic()
            self.play_on(game, 1.2)
            starts = present_times(trace, since, time.monotonic())
            gaps = [(b - a) * 1000 for a, b in zip(starts, starts[1:])]
            figures.append((rate, len(starts), statistics.median(gaps) if len(gaps) > 1 else None))
        print(f"\npicture spacing in {where}, from 1 s after each switch: " + "; ".join(
            f"at {rate:.2f} Hz ({1000 / rate:.2f} ms) "
            + (f"median {median:.2f} ms" if median else "no spacing") + f" ({count} pictures)"
            for rate, count, median in figures), flush=True)
        for rate, count, median in figures:
            period = 1000 / rate
            self.assertIsNotNone(median, f"pictures at {rate:.2f} Hz in {where}: {count}")
            self.assertLessEqual(abs(median - period), 0.05 * period,
                                 f"median picture spacing (ms) at {rate:.2f} Hz in {where}, "
                                 f"a period of {period:.2f} ms")


if __name__ == "__main__":
    case.main()
