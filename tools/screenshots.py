#!/usr/bin/env python3
"""Takes the README's pictures from the real programs in an X server of their own.

Usage (from the repository root, after building both programs):
    tools/screenshots.py build/grazer8 build/grazer32
Writes docs/grazer8.png and docs/grazer32.png: a moment of play just after a Peta-blast.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import moves  # noqa: E402
from oracle import mega_chow  # noqa: E402
from session import XSession  # noqa: E402
from x11 import E2EFailure  # noqa: E402

DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs")


def attempt(session, program):
    game = session.launch(program)
    try:
        game.start_play("1.5", at=(320, 240))
        # Graze until the blast can be paid for, then fire it among the enemies.
        moves.graze(game, lambda s: (mega_chow(s) or (0, 0))[0] > 75, "MegaChow for a blast",
                    timeout=30)
        game.click()
        time.sleep(0.03)  # the rings shrink as they fade: catch them large
        shot = game.grab()
        if shot.count(game.colour["enemy"] if game.depth == 8 else 0xFF0000) < 2000:
            return None
        game.key("Escape")
        game.wait_exit()
        return shot
    except E2EFailure:
        return None
    finally:
        game.close()


def take(program):
    session = XSession()
    try:
        for _ in range(5):
            shot = attempt(session, program)
            if shot:
                path = os.path.join(DOCS, os.path.basename(program) + ".png")
                shot.save_png(path)
                print("wrote", os.path.normpath(path))
                return
        sys.exit(f"no picture of {program} after 5 games")
    finally:
        session.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for program in sys.argv[1:]:
        take(program)
