// The procedures of the rules, called by the frame loop, the level screens and each other.
#pragma once

#include <cstdint>

// Level and end screens.
void levelScreen(std::int32_t levelNumber);
[[noreturn]] void gameOver();
void waitForRelease();

// Spawning.
void spawnEnemies(std::int32_t count);
void spawnChows(std::int32_t count);

// One frame of play.
void updateContacts();
void moveEnemies();
void petaBlast();

// The difficulty typed at the prompt, as the game uses it: ten times the number, rounded down,
// and 10 when that is below 10 or does not fit.
std::int32_t difficultyFromNumber(double typed);
