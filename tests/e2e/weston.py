"""A headless weston, a compositor that offers no seat at all (WestonSession): no keyboard, no
pointer. Used by test_wayland.py.

As the sway session does, it runs weston and its clients as the user nobody when run as root,
from a private folder of its own; nothing listens on the network.
"""

import os
import shutil
import stat
import tempfile

from processes import stop
from wayland import WaylandSession, unprivileged
from x11 import E2EFailure, wait_until


class WestonSession(WaylandSession):
    """weston 10 on its headless backend, with WaylandSession's folders, installed programs and
    clients (spawn(), env()); no wayvnc, no IPC, no windows to look up."""

    name = "weston"
    SOCKET = "grazer-weston"

    def __init__(self):
        if not shutil.which("weston"):
            raise E2EFailure("weston not found; install the package weston")
        self.owner = unprivileged()
        self.procs = []
        self.vnc = self.rfb = self.ipc = None
        self.installed = {}
        self.base = tempfile.mkdtemp(prefix="grazer-weston-")
        try:
            self.runtime = self._folder("runtime", 0o700)
            self.home = self._folder("home", 0o700)
            self.bin = self._folder("bin", 0o755, own=False)
            if self.owner:
                os.chown(self.base, *self.owner)
            self._start_weston()
        except BaseException:
            self.close()
            raise

    def _start_weston(self):
        log = os.path.join(self.base, "weston.log")
        weston = self._spawn(["weston", "--backend=headless-backend.so",
                              f"--socket={self.SOCKET}"], self.base_env(), log)
        self.procs.append(weston)
        path = os.path.join(self.runtime, self.SOCKET)

        def listening():
            if weston.poll() is not None:
                raise E2EFailure(f"weston exited with status {weston.returncode}: "
                                 + self._log("weston.log"))
            return os.path.exists(path) and stat.S_ISSOCK(os.stat(path).st_mode)

        # weston listens on its socket as it makes it.
        wait_until(listening, 15, "weston's socket")
        self.wayland_display = self.SOCKET

    def close(self):
        for proc in reversed(self.procs):
            stop(proc)
        self.procs = []
        shutil.rmtree(self.base, ignore_errors=True)
