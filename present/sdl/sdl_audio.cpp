// The SDL window's beep (sdl_audio.h).
#include "sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kToneRate = 44100;
constexpr std::int16_t kToneLevel = 6000;

bool audioTried = false;
SDL_AudioDeviceID audio = 0;
SDL_AudioSpec audioSpec{};

// libasound prints a dozen lines to the terminal when it finds no device, and SDL has no switch
// for that; its own error handler does. SDL loads the library itself, so this reaches the same
// copy. Where there is no libasound there is nothing to silence.
extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (library == nullptr) return;
  if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"))) {
    set(ignoreAlsaError);
  }
}

bool openAudio() {
  silenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kToneRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  audio = SDL_OpenAudioDevice(nullptr, 0, &want, &audioSpec, 0);
  if (audio == 0) return false;
  SDL_PauseAudioDevice(audio, 0);
  return true;
}

}  // namespace

void playTone(int hertz, int milliseconds) {
  if (hertz <= 0 || milliseconds <= 0) return;
  if (!audioTried) {
    audioTried = true;
    openAudio();
  }
  if (audio == 0) return;
  const int rate = audioSpec.freq;
  // Beeps queue one after another, as on a PC, but a flood is not kept for minutes.
  if (SDL_GetQueuedAudioSize(audio) > static_cast<Uint32>(rate) * 2 * 4) return;
  const std::int64_t count = std::int64_t{rate} * std::min(milliseconds, 4000) / 1000;
  const std::int64_t halfWaves = std::min(hertz, rate / 2) * std::int64_t{2};
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    samples[static_cast<std::size_t>(i)] =
        (i * halfWaves / rate) % 2 == 0 ? kToneLevel : -kToneLevel;
  }
  SDL_QueueAudio(audio, samples.data(), static_cast<Uint32>(samples.size() * 2));
}
