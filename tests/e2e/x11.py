"""The X connection of the e2e tests through ctypes: Xlib, XTEST, XFixes (the pointer's image),
Display, E2EFailure, wait_until, wait_settled. Used by the harness, its tests and tools."""

import array
import ctypes
import ctypes.util
import time


class E2EFailure(AssertionError):
    pass


def wait_until(predicate, timeout, what, interval=0.01):
    """Polls predicate() until it returns something truthy, which is returned; fails after
    `timeout` seconds naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise E2EFailure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def wait_settled(read, what, quiet=1.0, timeout=10.0):
    """Polls read() until its value has not changed for `quiet` seconds; returns that value.
    Fails after `timeout` seconds naming `what`."""
    last, since = None, time.monotonic()
    deadline = since + timeout
    while time.monotonic() < deadline:
        value = read()
        if value != last:
            last, since = value, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return value
        time.sleep(0.01)
    raise E2EFailure(f"{what} still changing after {timeout} s")


_xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", Window),
                ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", Window), ("message_type", Atom), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


def _proto(name, res, *args, lib=_xlib):
    fn = getattr(lib, name)
    fn.restype, fn.argtypes = res, list(args)
    return fn


_P = ctypes.c_void_p
_U = ctypes.c_uint
_I = ctypes.c_int
XOpenDisplay = _proto("XOpenDisplay", _P, ctypes.c_char_p)
XCloseDisplay = _proto("XCloseDisplay", _I, _P)
XDefaultRootWindow = _proto("XDefaultRootWindow", Window, _P)
XInternAtom = _proto("XInternAtom", Atom, _P, ctypes.c_char_p, _I)
XGetImage = _proto("XGetImage", ctypes.POINTER(XImage), _P, Window, _I, _I, _U, _U,
                   ctypes.c_ulong, _I)
XDestroyImage = _proto("XDestroyImage", _I, ctypes.POINTER(XImage))
XGetWindowAttributes = _proto("XGetWindowAttributes", _I, _P, Window,
                              ctypes.POINTER(XWindowAttributes))
XTranslateCoordinates = _proto("XTranslateCoordinates", _I, _P, Window, Window, _I, _I,
                               ctypes.POINTER(_I), ctypes.POINTER(_I), ctypes.POINTER(Window))
XQueryTree = _proto("XQueryTree", _I, _P, Window, ctypes.POINTER(Window),
                    ctypes.POINTER(Window), ctypes.POINTER(ctypes.POINTER(Window)),
                    ctypes.POINTER(_U))
XGetWindowProperty = _proto("XGetWindowProperty", _I, _P, Window, Atom, ctypes.c_long,
                            ctypes.c_long, _I, Atom, ctypes.POINTER(Atom), ctypes.POINTER(_I),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_void_p))
XGetInputFocus = _proto("XGetInputFocus", _I, _P, ctypes.POINTER(Window), ctypes.POINTER(_I))
XSendEvent = _proto("XSendEvent", _I, _P, Window, _I, ctypes.c_long, ctypes.POINTER(XEvent))
XCreateSimpleWindow = _proto("XCreateSimpleWindow", Window, _P, Window, _I, _I, _U, _U, _U,
                             ctypes.c_ulong, ctypes.c_ulong)
XMapWindow = _proto("XMapWindow", _I, _P, Window)
XDestroyWindow = _proto("XDestroyWindow", _I, _P, Window)
XSync = _proto("XSync", _I, _P, _I)
XFree = _proto("XFree", _I, _P)
XStringToKeysym = _proto("XStringToKeysym", ctypes.c_ulong, ctypes.c_char_p)
XKeysymToKeycode = _proto("XKeysymToKeycode", ctypes.c_ubyte, _P, ctypes.c_ulong)
XTestFakeKeyEvent = _proto("XTestFakeKeyEvent", _I, _P, _U, _I, ctypes.c_ulong, lib=_xtst)
XTestFakeMotionEvent = _proto("XTestFakeMotionEvent", _I, _P, _I, _I, _I, ctypes.c_ulong,
                              lib=_xtst)
XFlush = _proto("XFlush", _I, _P)
XPending = _proto("XPending", _I, _P)
XNextEvent = _proto("XNextEvent", _I, _P, ctypes.POINTER(XEvent))
XConnectionNumber = _proto("XConnectionNumber", _I, _P)
_ERROR_HANDLER = ctypes.CFUNCTYPE(_I, _P, ctypes.POINTER(XErrorEvent))
XSetErrorHandler = _proto("XSetErrorHandler", _P, _ERROR_HANDLER)

_x_errors = []


@_ERROR_HANDLER
def _on_x_error(_display, event):
    # Xlib's default handler exits the process; a vanished window must only fail the request.
    _x_errors.append(event.contents.error_code)
    return 0


XSetErrorHandler(_on_x_error)

ZPixmap, AllPlanes, IsViewable = 2, 0xFFFFFFFF, 2
ClientMessage = 33


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort),
                ("yhot", ctypes.c_ushort), ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong)), ("atom", ctypes.c_ulong),
                ("name", ctypes.c_char_p)]


_xfixes = None


def _xfixes_lib():
    """libXfixes (Debian: libxfixes3), loaded when a test first reads the pointer's image, so
    the rest of the harness runs without it."""
    global _xfixes
    if _xfixes is None:
        lib = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
        _proto("XFixesQueryVersion", _I, _P, ctypes.POINTER(_I), ctypes.POINTER(_I), lib=lib)
        _proto("XFixesGetCursorImage", ctypes.POINTER(XFixesCursorImage), _P, lib=lib)
        _xfixes = lib
    return _xfixes


class Display:
    """One Xlib connection, used from one thread."""

    def __init__(self, name):
        self.name = name
        self.d = XOpenDisplay(name.encode())
        if not self.d:
            raise E2EFailure(f"cannot open X display {name}")
        self.root = XDefaultRootWindow(self.d)

    def close(self):
        if self.d:
            XCloseDisplay(self.d)
            self.d = None

    def sync(self):
        XSync(self.d, 0)

    def atom(self, name):
        return XInternAtom(self.d, name.encode(), 0)

    def prop(self, win, name, kind=0):
        """A window property as bytes (8-bit) or a list of ints (32-bit); None when absent."""
        actual, fmt = Atom(), _I()
        n, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        del _x_errors[:]
        ok = XGetWindowProperty(self.d, win, self.atom(name), 0, 1 << 16, 0, kind,
                                ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(n),
                                ctypes.byref(after), ctypes.byref(data))
        if ok != 0 or _x_errors or not data.value:
            return None
        try:
            if fmt.value == 8:
                return ctypes.string_at(data.value, n.value)
            if fmt.value == 32:
                return list((ctypes.c_ulong * n.value).from_address(data.value))
            return None
        finally:
            XFree(data)

    def attributes(self, win):
        attr = XWindowAttributes()
        del _x_errors[:]
        if not XGetWindowAttributes(self.d, win, ctypes.byref(attr)) or _x_errors:
            return None
        return attr

    def viewable(self, win):
        attr = self.attributes(win)
        return attr is not None and attr.map_state == IsViewable

    def children(self, win):
        root, parent = Window(), Window()
        kids, n = ctypes.POINTER(Window)(), _U()
        del _x_errors[:]
        if not XQueryTree(self.d, win, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(kids), ctypes.byref(n)) or _x_errors:
            return None, []
        out = [kids[i] for i in range(n.value)]
        if kids:
            XFree(kids)
        return parent.value, out

    def origin(self, win):
        x, y, child = _I(), _I(), Window()
        XTranslateCoordinates(self.d, win, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                              ctypes.byref(child))
        return x.value, y.value

    def focus(self):
        win, revert = Window(), _I()
        XGetInputFocus(self.d, ctypes.byref(win), ctypes.byref(revert))
        return win.value

    def windows_of(self, pid, title):
        """Viewable windows whose _NET_WM_PID is pid, or that have no pid and the title."""
        found, todo = [], [(self.root, 0)]
        while todo:
            win, depth = todo.pop()
            owner = (self.prop(win, "_NET_WM_PID") or [None])[0]
            if win != self.root and (owner == pid or owner is None
                                     and self.prop(win, "WM_NAME") == title.encode()):
                if self.viewable(win):
                    found.append(win)
            if depth < 3:
                todo.extend((k, depth + 1) for k in self.children(win)[1])
        return found

    def create_window(self, x, y, width, height, background=0):
        """Maps a plain top-level window of this connection; returns it."""
        win = XCreateSimpleWindow(self.d, self.root, x, y, width, height, 0, 0, background)
        XMapWindow(self.d, win)
        self.sync()
        return win

    def destroy_window(self, win):
        XDestroyWindow(self.d, win)
        self.sync()

    def grab(self, win, width, height):
        """The window's pixels as 0xRRGGBB values, row by row."""
        del _x_errors[:]
        image = XGetImage(self.d, win, 0, 0, width, height, AllPlanes, ZPixmap)
        if not image or _x_errors:
            raise E2EFailure(f"XGetImage of window {win:#x} failed (errors {_x_errors})")
        try:
            img = image.contents
            if img.bits_per_pixel != 32 or img.byte_order != 0:
                raise E2EFailure(f"unexpected image format: {img.bits_per_pixel} bpp, "
                                 f"byte order {img.byte_order}")
            data = bytearray(ctypes.string_at(img.data, img.bytes_per_line * height))
        finally:
            XDestroyImage(image)
        if img.bytes_per_line != 4 * width:
            data = bytearray(b"".join(data[y * img.bytes_per_line:y * img.bytes_per_line
                                           + 4 * width] for y in range(height)))
        data[3::4] = bytes(width * height)  # the pad byte of the 24-bit visual
        return array.array("I", bytes(data))

    def grab_box(self, win, x, y, width, height):
        """The 0xRRGGBB values of a small box of the window, row by row; [] when it cannot be
        read. Cheap enough to poll for a latency measurement."""
        image = XGetImage(self.d, win, x, y, width, height, AllPlanes, ZPixmap)
        if not image:
            return []
        try:
            img = image.contents
            return [ctypes.c_uint32.from_address(img.data + row * img.bytes_per_line + 4 * col)
                    .value & 0xFFFFFF for row in range(height) for col in range(width)]
        finally:
            XDestroyImage(image)

    def cursor_shown(self):
        """Whether the pointer shows on the screen: its current image, read through XFixes,
        has an opaque pixel. A hidden pointer is an image with none."""
        xfixes = _xfixes_lib()
        major, minor = ctypes.c_int(4), ctypes.c_int(0)
        xfixes.XFixesQueryVersion(self.d, ctypes.byref(major), ctypes.byref(minor))
        image = xfixes.XFixesGetCursorImage(self.d)
        if not image:
            raise E2EFailure("XFixesGetCursorImage failed")
        try:
            img = image.contents
            return any(img.pixels[i] >> 24 & 255 for i in range(img.width * img.height))
        finally:
            XFree(ctypes.cast(image, ctypes.c_void_p))

    # Input ----------------------------------------------------------------------------------

    def send_client_message(self, to, win, message, values, mask, sync=True):
        """Sends a 32-bit client message about `win` to the window `to`; without `sync` it
        stays in the connection's queue, so several go out in one burst at the next sync."""
        ev = XEvent()
        ev.xclient.type = ClientMessage
        ev.xclient.send_event = 1
        ev.xclient.window = win
        ev.xclient.message_type = self.atom(message)
        ev.xclient.format = 32
        for i, v in enumerate(values):
            ev.xclient.l[i] = v
        XSendEvent(self.d, to, 0, mask, ctypes.byref(ev))
        if sync:
            self.sync()

    def fake_motion(self, x, y):
        """A real pointer motion through XTEST to screen point (x, y), sent at once."""
        XTestFakeMotionEvent(self.d, -1, x, y, 0)
        XFlush(self.d)

    def fake_key(self, keysym, down, delay_ms=0):
        """A real key press or release through XTEST (keysym as xdotool names it, e.g. "1" or
        "Return"), `delay_ms` after the previous one; queued until the next sync."""
        code = XKeysymToKeycode(self.d, XStringToKeysym(keysym.encode()))
        if not code:
            raise E2EFailure(f"no key code for the keysym {keysym!r}")
        XTestFakeKeyEvent(self.d, code, 1 if down else 0, delay_ms)
