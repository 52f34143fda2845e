// SDL playback: the device asks for float stereo at the mixer's rate and SDL converts to whatever the
// hardware wants, so the mixer never sees the device format.
#include "platform/audio/output.h"

#include <SDL.h>

#include "platform/audio/mixer.h"

namespace veloria {

AudioOutput::AudioOutput(Mixer& mixer) : m_mixer(mixer) {}

AudioOutput::~AudioOutput() { Close(); }

void AudioOutput::Callback(void* user, uint8_t* stream, int bytes) {
  auto* self = static_cast<AudioOutput*>(user);
  // Runs on SDL's audio thread. A stereo frame is two floats, 8 bytes, so a request for 8192 bytes
  // renders 1024 frames.
  self->m_mixer.Render(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

bool AudioOutput::Open(const std::string& deviceName, int bufferFrames, std::string* error) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = std::string("cannot start SDL audio: ") + SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = m_mixer.OutputRate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // The range is checked before narrowing to 16 bits; a size of 0, a negative one or one above
  // 32768 becomes 1024.
  want.samples = Uint16(bufferFrames > 0 && bufferFrames <= 32768 ? bufferFrames : 1024);
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 0, &want, &have, 0);
  if (device == 0) {
    if (error) *error = std::string("cannot open audio output: ") + SDL_GetError();
    // m_device is still 0, so Close would not undo the subsystem start; it has to be undone here.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  m_device = device;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void AudioOutput::Close() {
  if (m_device == 0) return;
  // SDL waits for a running callback before this returns, so the mixer is not called through this
  // object afterwards. Clearing m_device then keeps a repeated Close from quitting the subsystem
  // twice.
  SDL_CloseAudioDevice(m_device);
  m_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string AudioOutput::DriverName() const {
  const char* name = m_device ? SDL_GetCurrentAudioDriver() : nullptr;
  return name ? name : "";
}

}  // namespace veloria
