"""A player's moves: where the enemies and chows are, a safe spot, grazing away from the
enemies (blasting them, for the soak). Used by the tests, tools/soak and tools/screenshots."""

import math
import time

from game import GameLost
from oracle import DEATH, HUD_BOTTOM, blast_rings, mega_chow


def enemies(game, shot):
    """Centres of the enemies below the HUD rows, stunned ones included ("READY!" and the
    warning above are in the enemies' red)."""
    return (shot.disc_centres(game.colour["enemy"], HUD_BOTTOM)
            + shot.disc_centres(game.colour["stunned"], HUD_BOTTOM))


def chows(game, shot):
    """Centres of the chows below the HUD rows."""
    return shot.disc_centres(game.colour["chow"], HUD_BOTTOM)


def charged(game, shot):
    """The charge bar reaches the right edge in its charged colour: the blast can fire."""
    return shot.at(639, 4) == game.colour["charged_bar"]


def lost(shot):
    """The game-over text is shown."""
    return shot.text(1, 1, len(DEATH)) == DEATH


def nearest(point, others):
    return min((math.dist(point, o) for o in others), default=1e9)


def safe_spot(crowd, box=(40, 60, 600, 440), step=20):
    """The grid point of the box farthest from every point of the crowd."""
    best, spot = -1, ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
    for x in range(box[0], box[2] + 1, step):
        for y in range(box[1], box[3] + 1, step):
            near = nearest((x, y), crowd)
            if near > best:
                best, spot = near, (x, y)
    return spot


def graze_step(game, shot, target, move_on=45, blast_within=None):
    """One step of grazing on a grab: rests the pointer on the chow farthest from the enemies
    and moves on to another when an enemy comes within `move_on`; with `blast_within`, fires
    the charged blast at enemies that come that near instead. Brings the pointer back to the
    chow after anything else moved it. Returns the chow rested on (None while there is none)."""
    crowd = enemies(game, shot)
    near = nearest(target, crowd) if target else 0
    if target is not None and blast_within and near < blast_within and charged(game, shot):
        if game.pointer != target:
            game.move(*target)
        game.click()
        return target
    if target is None or near < move_on:
        # chows next to the HUD text rows are skipped: the text hides them
        found = [c for c in chows(game, shot) if c[1] >= HUD_BOTTOM + 6]
        if found:
            target = max(found, key=lambda c: nearest(c, crowd))
    if target is not None and game.pointer != target:
        game.move(*target)
    return target


def graze(game, until, what, timeout=15.0):
    """Plays by grazing until until(shot) holds; returns that shot. Raises GameLost when the
    enemies end the game first."""
    target = None
    deadline = time.monotonic() + timeout
    while True:
        shot = game.grab()
        if until(shot):
            return shot
        if lost(shot):
            game.fail(f"the game was lost while grazing for {what}", GameLost)
        if time.monotonic() > deadline:
            game.fail(f"timed out after {timeout} s grazing for {what}")
        target = graze_step(game, shot, target)
        time.sleep(0.02)


def blast(game):
    """From play at level 1, grazes to more than the blast's cost and fires it at a spot away
    from the enemies, holding the button while the rings show. Returns (the first grab of the
    rings, the most ring colours seen at once). Raises GameLost when the enemies got in the
    way."""
    # A blast costs 50 and needs more than that: eat first, with some to spare for a bite on
    # the way to the blast point.
    mega = lambda s: (mega_chow(s) or (0,))[0]  # noqa: E731
    graze(game, lambda s: mega(s) > 60, "more than 60 MegaChow")
    # Fire where the rings fit on the field below the HUD, away from the enemies.
    x, y = safe_spot(enemies(game, game.grab()), box=(125, 150, 515, 355))
    game.move(x, y)
    game.wait_player(x, y, "the player's disc at the blast point")
    if mega(game.last) <= 50:
        raise GameLost("bites took MegaChow below the blast's cost")
    seen = {"error": "no grab yet"}

    def rings(shot):
        count, seen["error"] = blast_rings(shot, game.depth, x, y)
        return count

    game.button_down()
    try:
        first, most = game.wait_for(rings, f"the blast rings around ({x}, {y})", timeout=1,
                                    describe=lambda s: seen["error"])
        while count := rings(game.grab()):
            most = max(most, count)
    finally:
        game.button_up()
    return first, most


def wait_next_level(game, old_target):
    """Waits for the HUD of the level after the one whose target was `old_target`; returns
    (the grab, the new target). For one frame the old level's last picture may show again (it
    is on the page the loop shows first), so the HUD to wait for is one with another target."""
    def next_level(s):
        line = mega_chow(s)
        return line if line and line[1] != old_target else None

    shot, (_, target) = game.wait_for(next_level, "the HUD of the next level")
    return shot, target
