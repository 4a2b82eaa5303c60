// The one GameState of the run; every field starts at zero.
#include "game_state.h"

GameState game{};
