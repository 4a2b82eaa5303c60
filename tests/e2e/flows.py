"""What a test does with a running game on any server: the way into play and the player's disc
(WayIntoPlay, part of every game.Game), Right Alt with Q at the prompt, keys held from
elsewhere. Used by game.py, tests."""

from oracle import PROMPT, START_SCREEN, disc_pixels
from shot import centre


class WayIntoPlay:
    """The flows a game's own input and waits make: from the prompt into the frame loop, and
    the player's disc found where it should be."""

    def enter_difficulty(self, typed="1"):
        """Answers the difficulty prompt."""
        self.wait_text(1, 1, PROMPT, timeout=10)
        self.type(typed)
        if self.checks_way_in:
            self.wait_text(1, 1, PROMPT + typed)
        self.key("Return")
        self.wait_text(1, 1, START_SCREEN)

    def start_play(self, typed="1", at=(320, 240), wait_for_hud=True):
        """From the prompt through the start screen into the frame loop (HUD visible)."""
        self.enter_difficulty(typed)
        self.move(*at)
        self.key("space")
        return self.wait_text(1, 52, "Peta-blast") if wait_for_hud else None

    def player_at(self, x, y):
        """The check that the player's disc is whole at (x, y) and the only green shown."""
        disc = disc_pixels(x, y, 10)
        green = self.colour["player"]
        return lambda s: (s.count(green) == len(disc)
                          and s.pixels_of(green, x - 10, y - 10, x + 10, y + 10) == disc)

    def wait_player(self, x, y, what="the player's disc", timeout=5.0):
        """Waits until the player's disc is whole at (x, y) and the only green shown."""
        def where(s):
            return ", ".join(f"{len(b)} green pixels around {centre(b)}"
                             for b in s.blobs(self.colour["player"])) or "no green pixels"

        return self.wait_for(self.player_at(x, y), f"{what} at ({x}, {y})", timeout,
                             describe=where)[0]


def right_alt_with_q(test, game, with_q, typed, alone, q=None, timeout=5.0,
                     what="nothing else typed"):
    """Right Alt held over Q at the prompt, pressed by with_q(), types `typed` (AltGr's
    character, or nothing where Right Alt is Alt); Q alone, pressed by q() (game.key("q") by
    default), is q; Right Alt alone, pressed by alone(), is a key of the key table and passes
    the start screen. Each step shows within `timeout` seconds."""
    game.wait_text(1, 1, PROMPT, timeout=10)
    with_q()
    game.wait_text(1, 1, PROMPT + typed, timeout=timeout)
    game.type("5")
    if q:
        q()
    else:
        game.key("q")
    line = PROMPT + typed + "5q"
    shot = game.wait_text(1, 1, line, timeout=timeout)
    test.assertEqual(shot.text(1, len(line) + 1).strip(), "", what)
    game.key("Return")
    game.wait_text(1, 1, START_SCREEN, timeout=timeout)
    game.move(320, 240)
    alone()
    game.wait_text(1, 52, "Peta-blast", timeout=timeout)


def keys_held_elsewhere_stay_unseen(game, key_sets, away, back, timeout=5.0):
    """At the start screen, each set of keys is pressed while away() has the keyboard go
    elsewhere, and still held when back() gives it to the game: the start screen stays, held
    and once let go. Then Alt, pressed here, passes it as a key like any other."""
    def start_screen(shot):
        return shot.text(1, 1, len(START_SCREEN)) == START_SCREEN

    for keys in key_sets:
        held = "+".join(keys)
        away()
        for key in keys:
            game.keydown(key)
        try:
            back()
            game.stays(start_screen, f"the start screen with {held} held from elsewhere", 0.6)
        finally:
            for key in reversed(keys):
                game.keyup(key)
        game.stays(start_screen, f"the start screen once {held} is let go", 0.2)
    game.move(320, 240)
    game.key("Alt_L")
    game.wait_text(1, 52, "Peta-blast", timeout=timeout)
