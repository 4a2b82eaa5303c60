// The drawing of one frame of play, called by the frame loop once a frame.
#pragma once

// Draws the field and the HUD from GameState onto the work page; changes nothing in GameState.
void drawFrame();
