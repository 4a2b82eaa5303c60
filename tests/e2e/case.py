"""The e2e test cases: an X session per class, the games a test launches, replays of a lost
game with their evidence and time budget, and main(). Used by every test file.

Running the tests (from the repository root):

    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j6
    ctest --test-dir build -L e2e -j6 --output-on-failure      # the whole suite

One test file by hand, for one program, optionally one case, with the usual unittest options:

    tests/e2e/test_spine.py build/grazer8
    tests/e2e/test_hud.py build/grazer32 HudTest.test_blast_rings_after_a_left_click -v

Each test class starts its own Xvfb on a free display (-displayfd), so tests run in parallel
safely. When a test fails, the last grab of the window is saved as a PNG and its path printed;
the files go to $E2E_ARTIFACTS (ctest sets build/tests/e2e/artifacts), or to a folder under
/tmp. Set E2E_SAVE_ALL=1 to keep the last grab of passing tests too. $E2E_TIMEOUT, set by
ctest to the test's TIMEOUT, is the time the whole file may take; replays stop before it.

Needs only the Python standard library, ctypes with libX11 and libXtst, and the programs Xvfb,
openbox and xdotool (Debian: xvfb openbox xdotool).
"""

import functools
import os
import sys
import time
import unittest

from game import GameLost
from oracle import DEATH, edition
from session import XSession
from shot import Shot
from x11 import E2EFailure
from x_game import XGame

PROGRAM = None  # set by main() from the command line
STARTED = time.monotonic()
REPLAY_MARGIN = 5.0  # seconds kept for closing the games and the X session after the last game


def time_left():
    """Seconds left of the test file's time budget ($E2E_TIMEOUT); infinite without one."""
    budget = os.environ.get("E2E_TIMEOUT")
    if not budget:
        return float("inf")
    return float(budget) - (time.monotonic() - STARTED)


def replay_if_lost(test=None, *, also=()):
    """Decorates a test that plays for a while: it runs again on new games when the game got
    in its way (see GameTestCase.in_fresh_games)."""
    def decorate(test):
        @functools.wraps(test)
        def run(self):
            return self.in_fresh_games(lambda: test(self), also)

        return run

    return decorate(test) if test else decorate


class GameTestCase(unittest.TestCase):
    """One X session per test class; each test launches the games it needs."""

    session_class = XSession
    game_class = XGame
    session = None

    @classmethod
    def setUpClass(cls):
        cls.session = cls.session_class()

    @classmethod
    def tearDownClass(cls):
        if cls.session:
            cls.session.close()

    def setUp(self):
        self.games = []
        # False while a lost game is replayed: what cannot change from game to game (the
        # prompt, the start screen) was checked on the first.
        self.first_game = True

    def launch(self, program=None):
        game = self.game_class(self.session, program or PROGRAM,
                               checks_way_in=self.first_game)
        self.games.append(game)
        return game

    def in_fresh_games(self, scenario, also=(), attempts=5):
        """Runs scenario() and returns what it returns; runs it again, with the games it
        launched closed, when it failed because the game itself got in the way: the enemies
        caught the player (GameLost, or the game-over text on the last grab), or a screen
        named in `also` came up. The enemies roam at random, so a test that plays for seconds
        can lose now and then; any other failure stands.

        Each game that ended early keeps its last grab and its standard error beside the
        artifacts; the number of replays is printed whether the test passes or not; no replay
        starts that could pass the test's time limit, and the failure names the first cause."""
        label = self.id().split(".", 1)[-1]
        causes = []
        longest = 0.0
        played = 0
        try:
            for attempt in range(1, attempts + 1):
                played = attempt
                self.first_game = attempt == 1
                first = len(self.games)
                began = time.monotonic()
                try:
                    return scenario()
                except GameLost as lost:
                    cause = str(lost).splitlines()[0]
                except E2EFailure as failure:
                    tops = [g.last.top_line() for g in self.games[first:]
                            if isinstance(g.last, Shot)]
                    screen = next((t for t in tops if t == DEATH or t.startswith(tuple(also))),
                                  None)
                    if screen is None:
                        raise
                    cause = f"{screen!r} on screen: {str(failure).splitlines()[0]}"
                longest = max(longest, time.monotonic() - began)
                causes.append(cause)
                kept = []
                for i, game in enumerate(self.games[first:], 1):
                    kept += game.keep_evidence(f"{game.name}-{label}-game{attempt}"
                                               f"{'' if i == 1 else f'-{i}'}-{os.getpid()}")
                print(f"\n{label}: game {attempt} ended early, {cause}; kept "
                      f"{', '.join(kept) or 'nothing'}", file=sys.stderr, flush=True)
                self.doCleanups()  # what the scenario set up beside its games
                for game in self.games[first:]:
                    game.close()
                del self.games[first:]
                if attempt < attempts and time_left() < longest + REPLAY_MARGIN:
                    self.fail(f"stopped replaying after {attempt} games that ended early: "
                              f"another could pass the time limit ({time_left():.0f} s left, "
                              f"a game took up to {longest:.0f} s); the first ended early, "
                              f"{causes[0]}")
            self.fail(f"{attempts} games in a row ended early; the first, {causes[0]}")
        finally:
            self.first_game = True
            print(f"\n{label}: replayed {played - 1} time(s)", file=sys.stderr, flush=True)

    def tearDown(self):
        failed = self._failed()
        for game in self.games:
            if failed or os.environ.get("E2E_SAVE_ALL"):
                print(f"\n{self.id()}: last grab of {game.name}: {game.save_last('last')}",
                      file=sys.stderr)
            game.close()
            if not failed:
                game.remove_stderr()

    def _failed(self):
        result = getattr(self._outcome, "result", None)
        entries = (getattr(result, "failures", []) + getattr(result, "errors", [])
                   if result else [])
        return any(test is self for test, _ in entries)

    @property
    def depth(self):
        return edition(PROGRAM)


def main(skip_status=None):
    """Entry point of every test file: `test_x.py PROGRAM [unittest arguments]`. With
    `skip_status`, a run in which every test was skipped ends with that status (ctest's
    SKIP_RETURN_CODE), so ctest shows the file as skipped, not passed."""
    global PROGRAM
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(f"usage: {sys.argv[0]} PATH/TO/grazer8|grazer32 [unittest options]")
    PROGRAM = sys.argv[1]
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"{PROGRAM}: not an executable program")
    if skip_status is None:
        unittest.main(module="__main__", argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
    result = unittest.main(module="__main__", argv=[sys.argv[0]] + sys.argv[2:], verbosity=2,
                           exit=False).result
    if result.wasSuccessful() and result.skipped and len(result.skipped) >= result.testsRun:
        sys.exit(skip_status)
    sys.exit(0 if result.wasSuccessful() else 1)
