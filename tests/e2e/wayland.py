"""A headless sway with wayvnc, ready for games (WaylandSession): its IPC, wayvnc's Unix socket,
the layout's keys. Used by servers.py, test_wayland.py, tools/sway_run and bench/latency_bench.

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
from processes import die_with_harness, log_tail, stop
from wayland_game import WaylandGame
from x11 import E2EFailure, wait_until

OUTPUT = "HEADLESS-1"  # the games' output, which wayvnc shows
# A second output to the right of the first, never shown: the focus goes to its empty workspace
# and the pointer rests on it, off every window.
OTHER_OUTPUT = "HEADLESS-2"

IPC_COMMAND, IPC_GET_OUTPUTS, IPC_GET_TREE, IPC_GET_SEATS = 0, 3, 4, 101


def unprivileged():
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
    keyboard layout of sway and of wayvnc's virtual keyboard. Without `devices` the seat has
    no keyboard nor pointer until add_devices(); with `xwayland` sway runs an Xwayland, whose
    display is `x_display`."""

    name = "sway"

    def __init__(self, layout="us", screen=(1024, 768), scale=1, devices=True, xwayland=False):
        for tool in ("sway", "wayvnc"):
            if not shutil.which(tool):
                raise E2EFailure(f"{tool} not found; install the packages sway wayvnc")
        self.layout, self.screen, self.scale = layout, tuple(screen), scale
        self.keys = Layout(layout)
        self.owner = unprivileged()
        self.procs = []
        self.vnc = None
        self.rfb = None
        self.ipc = None
        self.installed = {}
        self.xwayland = xwayland
        self.x_display = None
        self.base = tempfile.mkdtemp(prefix="grazer-sway-")
        try:
            self.runtime = self._folder("runtime", 0o700)  # sway's sockets, wayvnc's socket
            self.home = self._folder("home", 0o700)
            self.bin = self._folder("bin", 0o755, own=False)  # the programs, readable
            if self.owner:
                os.chown(self.base, *self.owner)
            self._start_sway()
            if devices:
                self.add_devices()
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

    def _spawn(self, args, env, log, preexec=None, **kwargs):
        """Starts a process as the session's user, its output in `log`; preexec() runs in it,
        as that user, before the program."""
        kwargs.update(user=self.owner[0], group=self.owner[1], extra_groups=[]) \
            if self.owner else {}

        def before():
            die_with_harness()
            if preexec:
                preexec()

        with open(log, "wb") as out:
            return subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=out, start_new_session=True, preexec_fn=before,
                                    cwd=self.home, **kwargs)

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
            f.write(f"""xwayland {'enable' if self.xwayland else 'disable'}
output {OUTPUT} resolution {w}x{h} position 0 0 scale {self.scale}
output {OTHER_OUTPUT} resolution 640x480 position {w // self.scale} 0
input * xkb_layout {self.layout}
default_border none
default_floating_border none
focus_follows_mouse no
mouse_warping none
for_window [app_id="^grazer"] floating enable
for_window [class="^grazer"] floating enable
exec sh -c 'printf "%s\\n" "$WAYLAND_DISPLAY" "$SWAYSOCK" $DISPLAY > {names}.part && mv {names}.part {names}'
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
        self.wayland_display, swaysock, *x = wait_until(named, 15, "sway to report its sockets")
        if self.xwayland:
            if not x:
                raise E2EFailure("sway named no X display for its Xwayland: "
                                 + self._log("sway.log"))
            self.x_display = x[0]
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

    def add_devices(self):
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
        """The pointer onto the other output, off every window and out of every picture; no
        pointer yet, nothing to do."""
        if self.rfb is None:
            return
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
            stop(proc)
        self.vnc = None
        self.procs = []
        shutil.rmtree(self.base, ignore_errors=True)

