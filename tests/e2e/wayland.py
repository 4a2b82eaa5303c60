"""A headless sway with wayvnc, and a running grazer8 / grazer32 in it: the window from sway's
tree, input and pictures through wayvnc's Unix socket (rfb.py). Used by servers.py, the Wayland
tests and bench/latency_bench.

sway refuses to run as root; run as root (as CI does), the session runs sway, wayvnc and the
games as the user nobody, from a private folder of the session's own. Nothing listens on the
network: wayvnc takes a Unix socket in sway's runtime folder.
"""

import ctypes
import ctypes.util
import json
import os
import pwd
import shutil
import socket
import stat
import struct
import subprocess
import tempfile
import time

import rfb
from oracle import HEIGHT, WIDTH
from session import Game, _die_with_harness, _stop, log_tail
from shot import Shot
from x11 import E2EFailure, wait_until

OUTPUT = "HEADLESS-1"  # the games' output, which wayvnc shows
# A second output to the right of the first, never shown: the focus goes to its empty workspace
# and the pointer rests on it, off every window.
OTHER_OUTPUT = "HEADLESS-2"

# Keys and buttons are held this long: the game's screens read the key table, and a press and
# its release that reach the window while it is busy (a present on Mesa's rasteriser took up to
# 115 ms on the busy test machine) come in one batch, with the key down for no time at all.
HOLD = 0.15

IPC_COMMAND, IPC_GET_OUTPUTS, IPC_GET_TREE, IPC_GET_SEATS = 0, 3, 4, 101


def _unprivileged():
    """(uid, gid) to run sway and the games as: nobody when this runs as root, else None."""
    if os.geteuid() != 0:
        return None
    user = pwd.getpwnam("nobody")
    return user.pw_uid, user.pw_gid


class Layout:
    """Which key of a PC keyboard types each keysym at its first level in an XKB layout, as
    libxkbcommon reads the layout (wayvnc makes its keyboard the same way)."""

    class _Names(ctypes.Structure):
        _fields_ = [(name, ctypes.c_char_p)
                    for name in ("rules", "model", "layout", "variant", "options")]

    def __init__(self, layout):
        lib = ctypes.CDLL(ctypes.util.find_library("xkbcommon") or "libxkbcommon.so.0")
        lib.xkb_context_new.restype = ctypes.c_void_p
        lib.xkb_context_new.argtypes = [ctypes.c_int]
        lib.xkb_keymap_new_from_names.restype = ctypes.c_void_p
        lib.xkb_keymap_new_from_names.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        for name in ("xkb_keymap_min_keycode", "xkb_keymap_max_keycode"):
            getattr(lib, name).restype = ctypes.c_uint32
            getattr(lib, name).argtypes = [ctypes.c_void_p]
        lib.xkb_keymap_key_get_syms_by_level.restype = ctypes.c_int
        lib.xkb_keymap_key_get_syms_by_level.argtypes = [
            ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32,
            ctypes.POINTER(ctypes.POINTER(ctypes.c_uint32))]
        for name in ("xkb_keymap_unref", "xkb_context_unref"):
            getattr(lib, name).argtypes = [ctypes.c_void_p]
        context = lib.xkb_context_new(0)
        names = self._Names(b"evdev", b"pc105", layout.encode(), b"", b"")
        keymap = lib.xkb_keymap_new_from_names(context, ctypes.byref(names), 0)
        if not keymap:
            lib.xkb_context_unref(context)
            raise E2EFailure(f"libxkbcommon knows no layout {layout!r}")
        self.codes = {}  # keysym -> Linux key code
        syms = ctypes.POINTER(ctypes.c_uint32)()
        for keycode in range(lib.xkb_keymap_min_keycode(keymap),
                             lib.xkb_keymap_max_keycode(keymap) + 1):
            count = lib.xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0,
                                                         ctypes.byref(syms))
            for i in range(count):
                self.codes.setdefault(syms[i], keycode - 8)
        lib.xkb_keymap_unref(keymap)
        lib.xkb_context_unref(context)

    def key(self, sym):
        """The QEMU extension's number of the key that types `sym` without a modifier; None
        when no key does."""
        evdev = self.codes.get(sym)
        return rfb.qemu_code(evdev) if evdev is not None else None


def nodes(tree):
    """Every node of a sway tree, floating ones included."""
    todo = [tree]
    while todo:
        node = todo.pop()
        yield node
        todo += node.get("nodes", []) + node.get("floating_nodes", [])


class WaylandSession:
    """A headless sway on an output of `screen` pixels at `scale`, with `layout` as the
    keyboard layout of sway and of wayvnc's virtual keyboard."""

    name = "sway"

    def __init__(self, layout="us", screen=(1024, 768), scale=1):
        for tool in ("sway", "wayvnc"):
            if not shutil.which(tool):
                raise E2EFailure(f"{tool} not found; install the packages sway wayvnc")
        self.layout, self.screen, self.scale = layout, tuple(screen), scale
        self.keys = Layout(layout)
        self.owner = _unprivileged()
        self.procs = []
        self.vnc = None
        self.rfb = None
        self.ipc = None
        self.installed = {}
        self.base = tempfile.mkdtemp(prefix="grazer-sway-")
        try:
            self.runtime = self._folder("runtime", 0o700)  # sway's sockets, wayvnc's socket
            self.home = self._folder("home", 0o700)
            self.bin = self._folder("bin", 0o755, own=False)  # the programs, readable
            if self.owner:
                os.chown(self.base, *self.owner)
            self._start_sway()
            self._start_vnc()
        except BaseException:
            self.close()
            raise

    def _folder(self, name, mode, own=True):
        path = os.path.join(self.base, name)
        os.mkdir(path)
        os.chmod(path, mode)
        if own and self.owner:
            os.chown(path, *self.owner)
        return path

    def _spawn(self, args, env, log, **kwargs):
        """Starts a process as the session's user, its output in `log`."""
        kwargs.update(user=self.owner[0], group=self.owner[1], extra_groups=[]) \
            if self.owner else {}
        with open(log, "wb") as out:
            return subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=out, start_new_session=True,
                                    preexec_fn=_die_with_harness, cwd=self.home, **kwargs)

    def _log(self, name):
        return log_tail(os.path.join(self.base, name))

    def base_env(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8"}
        return env

    # sway ---------------------------------------------------------------------------------

    def _start_sway(self):
        names = os.path.join(self.runtime, "names")
        config = os.path.join(self.base, "sway.config")
        w, h = self.screen
        with open(config, "w") as f:
            f.write(f"""xwayland disable
output {OUTPUT} resolution {w}x{h} position 0 0 scale {self.scale}
output {OTHER_OUTPUT} resolution 640x480 position {w // self.scale} 0
input * xkb_layout {self.layout}
default_border none
default_floating_border none
focus_follows_mouse no
mouse_warping none
for_window [app_id="^grazer"] floating enable
exec sh -c 'printf "%s\\n%s\\n" "$WAYLAND_DISPLAY" "$SWAYSOCK" > {names}.part && mv {names}.part {names}'
""")
        os.chmod(config, 0o644)
        env = self.base_env()
        env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        sway = self._spawn(["sway", "-c", config], env, os.path.join(self.base, "sway.log"))
        self.procs.append(sway)

        def named():
            if sway.poll() is not None:
                raise E2EFailure(f"sway exited with status {sway.returncode}: "
                                 + self._log("sway.log"))
            try:
                with open(names) as f:
                    return f.read().split()
            except OSError:
                return None

        # sway names its sockets itself: what it handed to its own child is what there is.
        self.wayland_display, swaysock = wait_until(named, 15, "sway to report its sockets")
        self.ipc = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.ipc.settimeout(10)
        self.ipc.connect(swaysock)

        def output_ready():
            return any(o["name"] == OUTPUT and o["active"] for o in self.message(IPC_GET_OUTPUTS))

        wait_until(output_ready, 10, f"sway's output {OUTPUT}")
        self.command("create_output")
        wait_until(lambda: any(o["name"] == OTHER_OUTPUT and o["active"]
                               for o in self.message(IPC_GET_OUTPUTS)), 10,
                   f"sway's output {OTHER_OUTPUT}")
        self.command(f"focus output {OUTPUT}")

    def message(self, kind, payload=""):
        """One message of sway's IPC; its JSON answer."""
        body = payload.encode()
        self.ipc.sendall(b"i3-ipc" + struct.pack("=II", len(body), kind) + body)
        header = self._ipc_read(14)
        length, _ = struct.unpack("=II", header[6:])
        return json.loads(self._ipc_read(length))

    def _ipc_read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.ipc.recv(n - len(data))
            if not chunk:
                raise E2EFailure("sway closed its IPC socket: " + self._log("sway.log"))
            data += chunk
        return data

    def command(self, text):
        """Runs a sway command; fails when sway refuses it."""
        for result in self.message(IPC_COMMAND, text):
            if not result.get("success"):
                raise E2EFailure(f"sway command {text!r} failed: {result.get('error')}")

    def tree(self):
        return self.message(IPC_GET_TREE)

    def view(self, pid):
        """The node of the window of process `pid` in sway's tree; None when it has none."""
        return next((n for n in nodes(self.tree()) if n.get("pid") == pid
                     and n.get("type") in ("con", "floating_con")), None)

    def refresh_rate(self):
        """The refresh rate sway reports for the games' output, in Hz."""
        output = next(o for o in self.message(IPC_GET_OUTPUTS) if o["name"] == OUTPUT)
        return output["current_mode"]["refresh"] / 1000

    def set_scale(self, scale):
        """Sets the scale of the output the games open on; the pointer goes off it."""
        self.command(f"output {OUTPUT} scale {scale}")
        self.scale = scale
        self.command(f"output {OTHER_OUTPUT} position {self.screen[0] // scale} 0")
        self.park_pointer()  # the outputs moved under it

    # wayvnc -------------------------------------------------------------------------------

    def _start_vnc(self):
        """Starts wayvnc on a Unix socket, with a keyboard of the session's layout and a
        pointer on the output; the seat has neither before it runs. A socket left by an earlier
        wayvnc would make it fail, so it goes first."""
        path = os.path.join(self.runtime, "vnc")
        if os.path.lexists(path):
            os.remove(path)
        env = self.base_env()
        env["WAYLAND_DISPLAY"] = self.wayland_display
        self.vnc = self._spawn(["wayvnc", "-u", "-k", self.layout, "-o", OUTPUT, "-f", "120",
                                path], env, os.path.join(self.base, "wayvnc.log"))

        def listening():
            if self.vnc.poll() is not None:
                raise E2EFailure(f"wayvnc exited with status {self.vnc.returncode}: "
                                 + self._log("wayvnc.log"))
            return os.path.exists(path) and stat.S_ISSOCK(os.stat(path).st_mode)

        wait_until(listening, 10, "wayvnc's socket")
        # The socket is there a moment before wayvnc listens on it.
        self.rfb = wait_until(lambda: self._connect_rfb(path), 10, "wayvnc to take a client")
        if not self.rfb.extended_keys:
            self.rfb.refresh()  # the answer to the first request carries the server's yes
        if not self.rfb.extended_keys:
            raise E2EFailure("wayvnc does not take raw key codes")

        def devices():
            seats = self.message(IPC_GET_SEATS)
            kinds = {d["type"] for s in seats for d in s.get("devices", [])}
            return {"keyboard", "pointer"} <= kinds

        wait_until(devices, 10, "wayvnc's keyboard and pointer on sway's seat")
        self.park_pointer()

    def _connect_rfb(self, path):
        try:
            return rfb.RfbClient(path)
        except ConnectionRefusedError:
            return None

    def sync_input(self, settle=0.05):
        """Returns once wayvnc has read the input sent so far, and `settle` seconds more for it
        to reach sway: wayvnc answers a picture request only after the messages before it."""
        self.rfb.request(False, (0, 0, 1, 1))
        while self.rfb.read_update() is False:
            self.rfb.request(False, (0, 0, 1, 1))
        time.sleep(settle)

    def park_pointer(self):
        """The pointer onto the other output, off every window and out of every picture."""
        if self.rfb.buttons:
            self.rfb.pointer_event(*self.rfb.pointer, 0)
        self.command(f"seat seat0 cursor set {self.screen[0] // self.scale + 100} 100")

    # Games and focus ----------------------------------------------------------------------

    def install(self, program):
        """A copy of the program the session's user can run; its name is kept, since it is
        the window's app_id."""
        program = os.path.abspath(program)
        if not self.owner:
            return program
        if program not in self.installed:
            folder = os.path.join(self.bin, str(len(self.installed)))
            os.mkdir(folder)
            os.chmod(folder, 0o755)
            copy = os.path.join(folder, os.path.basename(program))
            shutil.copyfile(program, copy)
            os.chmod(copy, 0o755)
            self.installed[program] = copy
        return self.installed[program]

    def env(self):
        """The environment of a Wayland client of this sway."""
        env = self.base_env()
        env["WAYLAND_DISPLAY"] = self.wayland_display
        return env

    def spawn(self, args, log, env=None):
        """Starts a client of this sway (as the session's user), its output in `log`."""
        return self._spawn(args, env or self.env(), log)

    def launch(self, program, name=None, checks_way_in=True, own_renderer=False, extra_env=None):
        return WaylandGame(self, program, name, checks_way_in, own_renderer, extra_env)

    def focus_elsewhere(self):
        """Keyboard focus leaves every window: the empty workspace of the other output takes
        it, and the game's stays on show, as beside another program's window."""
        self.sync_input()  # what was typed before goes to the game
        self.command(f"focus output {OTHER_OUTPUT}")
        wait_until(lambda: not any(n.get("focused") and n.get("pid") for n in nodes(self.tree())),
                   5, "no window to have the focus")

    def hide(self, game):
        """Switches the game's output to an empty workspace: the window is no longer shown."""
        self.command(f"focus output {OUTPUT}")
        self.command("workspace hidden")
        wait_until(lambda: not (game.view() or {}).get("visible", True), 5,
                   "the game's window to be off the screen")

    def focus_back(self, game):
        """The game's window (and its workspace) gets the focus again."""
        self.sync_input()  # what was typed meanwhile goes elsewhere
        self.command(f"[con_id={game.con_id}] focus")
        wait_until(lambda: (game.view() or {}).get("focused"), 5,
                   "the game window to take the focus")

    def close(self):
        if self.rfb:
            self.rfb.close()
            self.rfb = None
        if self.ipc:
            self.ipc.close()
            self.ipc = None
        for proc in ([self.vnc] if self.vnc else []) + list(reversed(self.procs)):
            _stop(proc)
        self.vnc = None
        self.procs = []
        shutil.rmtree(self.base, ignore_errors=True)


class WaylandGame(Game):
    """One run of a program in a WaylandSession: its window from sway's tree, input through
    wayvnc in drawing-area pixels and X key names, grabs from wayvnc's framebuffer. The rest
    (waits, evidence, exit) is session.Game's. The program always chooses its renderer itself
    here, as for a player (`own_renderer` is there for the X sessions' callers);
    `extra_env` may name one."""

    def __init__(self, session, program, name=None, checks_way_in=True, own_renderer=False,
                 extra_env=None):
        from oracle import COLOURS, edition
        from session import artifact_dir
        self.session = session
        self.rfb = session.rfb
        self.program = os.path.abspath(program)
        self.depth = edition(program)
        self.colour = COLOURS[self.depth]
        self.name = name or os.path.basename(program)
        self.checks_way_in = checks_way_in
        self.pointer = None
        self.last = None
        self.artifacts = artifact_dir()
        self.stderr_path = os.path.join(
            self.artifacts, f"{self.name}-{os.getpid()}-{time.monotonic_ns() % 10**9}.stderr")
        env = session.env()
        env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", SDL_AUDIODRIVER="dummy",
                   SDL_VIDEODRIVER="wayland")
        for key, value in (extra_env or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        session.park_pointer()  # a window that opens under the pointer would show it
        self.proc = session.spawn([session.install(program)], self.stderr_path, env)
        self.status = None
        self.con_id = None
        self.geometry = None
        self._find_window()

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
            import array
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
