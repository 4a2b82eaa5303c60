// How many times the game has read its clock (windowCounter) since the program started.
#pragma once

long clockReadings();
