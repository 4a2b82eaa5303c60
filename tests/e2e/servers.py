"""The display servers the e2e tests run the programs on, by name: Xvfb, Xorg with the dummy
video driver, headless sway, and the Xwayland of a headless sway. Used by test_servers.py and
bench/latency_bench."""

from session import XSession
from x11 import E2EFailure

NAMES = ("xvfb", "xorg", "sway", "xwayland")


def open_session(name, layout="us", screen=(1280, 720), scale=1):
    """A running display server with its window manager, ready for session.launch():

    - "xvfb": Xvfb with openbox; its display reports no refresh rate (0 Hz);
    - "xorg": Xorg on the dummy video driver with openbox, a display with a refresh rate as a
      monitor has (59.86 Hz at 1280 x 720); skipped with the reason where it will not run for
      a user who is not root;
    - "sway": headless sway, driven through wayvnc (tests/e2e/wayland.py, imported only here,
      so the X tests never need sway);
    - "xwayland": the programs as X clients of a headless sway's Xwayland (xwayland.py), with
      XTEST input and XGetImage grabs as on any X server, and sway as the window manager.

    `layout` is the keyboard's XKB layout, `screen` the output's size in pixels, `scale` the
    output's scale (X has none: 1 only).

    What test_servers.py asks of a session: launch(), focus_elsewhere(), focus_back(game),
    refresh_rate() (Hz, 0 where the display reports none), close(). Of a game, game.Game's
    input (key names as xdotool takes them, "ISO_Level3_Shift" being the Right Alt key;
    chord(..., hold=), burst(names, times), move() in drawing-area pixels of a 640 x 480
    window, point() in window points), grab(), window_shot(), fullscreen(), size(), its waits
    and fail(); and for moves.py its colour, depth, pointer and last."""
    if name in ("xvfb", "xorg"):
        if scale != 1:
            raise ValueError(f"{name} has no output scale: scale {scale} asked for")
        return XSession(server=name, screen=screen, layout=layout)
    if name in ("sway", "xwayland"):
        module = "wayland" if name == "sway" else "xwayland"
        try:
            loaded = __import__(module)
        except ModuleNotFoundError as missing:
            if missing.name != module:
                raise
            raise E2EFailure(f"the {name} session lives in tests/e2e/{module}.py, which is "
                             "missing from this tree") from None
        if name == "sway":
            return loaded.WaylandSession(layout=layout, screen=screen, scale=scale)
        if scale != 1:
            raise ValueError(f"{name} has no output scale here: scale {scale} asked for")
        return loaded.XwaylandSession(screen=screen, layout=layout)
    raise ValueError(f"unknown display server {name!r}: one of {', '.join(NAMES)}")
