"""The pictures an X window receives, timed by the X server through the DAMAGE extension
(Presents), and their spacing. Used by test_faults.py and bench/latency_bench."""

import ctypes
import ctypes.util
import select
import statistics
import threading
import time

import x11


class DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong),
                ("damage", ctypes.c_ulong), ("level", ctypes.c_int), ("more", ctypes.c_int),
                ("timestamp", ctypes.c_ulong)]


def _library():
    try:
        return ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
    except OSError:
        return None


class Presents:
    """Counts the pictures the window receives, through the X DAMAGE extension on a connection
    of its own, read on a thread of its own. `available` is False where the library or the
    extension is missing; then no picture is ever counted."""

    clock = "server"

    def __init__(self, display_name, window):
        self.times = []  # (time.perf_counter() when read, the server's time in ms) of each put
        self.running = True
        self.available = False
        self._damage = _library()
        if self._damage is None:
            return
        self._damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p,
                                                       ctypes.POINTER(ctypes.c_int),
                                                       ctypes.POINTER(ctypes.c_int)]
        self._damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self._damage.XDamageCreate.restype = ctypes.c_ulong
        self.x = x11.Display(display_name)
        base, error = ctypes.c_int(), ctypes.c_int()
        if not self._damage.XDamageQueryExtension(self.x.d, ctypes.byref(base),
                                                  ctypes.byref(error)):
            self.x.close()
            self._damage = None
            return
        self._damage.XDamageCreate(self.x.d, window, 0)  # raw rectangles: one event a put
        x11.XFlush(self.x.d)
        self.available = True
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        event = x11.XEvent()
        fd = x11.XConnectionNumber(self.x.d)
        while self.running:
            if not x11.XPending(self.x.d):
                select.select([fd], [], [], 0.05)
                continue
            x11.XNextEvent(self.x.d, ctypes.byref(event))
            notify = ctypes.cast(ctypes.byref(event), ctypes.POINTER(DamageNotify)).contents
            # The server's time of the picture (ms): this thread may read it late.
            self.times.append((time.perf_counter(), notify.timestamp))

    def pictures(self, since, until):
        """The server's times (ms) of the pictures read between `since` and `until`
        (time.perf_counter()). One picture may be several puts (the changed rectangles), sent
        together: puts less than 2 ms apart are one picture, as pictures come at least 4 ms
        apart."""
        t, last = [], None
        for seen, server in list(self.times):
            if not since <= seen <= until:
                continue
            if last is None or server - last >= 2:
                t.append(server)
            last = server
        return t

    def intervals(self, since, until):
        t = self.pictures(since, until)
        return [b - a for a, b in zip(t, t[1:])]

    def close(self):
        self.running = False
        if self._damage is not None:
            self.thread.join()
            self.x.close()
            self._damage = None


def spacing(pictures):
    """(the median spacing in ms, the mean spacing in ms) of pictures at the server's times
    `pictures` (Presents.pictures()); (None, None) with fewer than 3. The server's clock counts
    whole milliseconds: the median of a 16.7 ms beat reads 16 or 17, the mean has its
    fraction."""
    if len(pictures) < 3:
        return None, None
    gaps = [b - a for a, b in zip(pictures, pictures[1:])]
    return statistics.median(gaps), (pictures[-1] - pictures[0]) / len(gaps)
