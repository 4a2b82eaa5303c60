// The beep of the SDL window: a square wave queued on the first audio device. Called on the
// window's thread only.
#pragma once

// Queues a tone and returns at once; tones queue one after another. Silence where there is no
// sound device, and nothing printed about it.
void playTone(int hertz, int milliseconds);
