// Input, clock, random and process services: keyboard, pointer, typed line, the game clock,
// the random generator and the way out. They never wait, except inputLine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Sets the x87 unit to round to nearest with a 64-bit mantissa. First call of the program.
void startPlatform();

// 1 while the key with this PC set-1 scan code is down, else 0; 0 outside 0-127.
std::int32_t keyDown(std::int32_t scanCode);

// Drawing-area pixels, the wheel count and the button mask (bit 0 left, 1 right, 2 middle);
// all four -1 while the pointer is off the drawing area or the window is not active.
void readPointer(std::int32_t& x, std::int32_t& y, std::int32_t& wheel, std::int32_t& buttons);
void setPointer(std::int32_t x, std::int32_t y, std::int32_t visibility);

// The oldest typed code: "" when none, one byte for a character, 0xFF and e for extended e.
std::string readKey();

// Reads a line at the text cursor with editing; returns its first field.
std::string inputLine(std::string_view prompt, std::int32_t questionMark, std::int32_t lineBreak);
// The first comma-separated field of a line, cut after 4096 characters.
std::string firstField(std::string_view line);
double textToNumber(std::string_view text);

double readClock();
void seedRandom(double seed);
double randomNumber(std::int32_t n);
// A fresh draw r, as randomNumber(1) makes it, rounded down times the multiplier:
// floor(r x multiplier), the whole numbers the rules draw.
std::int32_t randomFloor(std::int32_t multiplier);

[[noreturn]] void endProgram(std::int32_t status);
