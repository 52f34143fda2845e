// Playback on an SDL audio device: the device's thread pulls stereo float samples from a Mixer. The window
// backend opens one; headless runs use no device and advance the mixer by game time instead.
#pragma once

#include <cstdint>
#include <string>

namespace veloria {

class Mixer;

/// An open SDL playback device fed by a mixer.
class AudioOutput {
 public:
  /// An output for the mixer, which must outlive it; nothing is opened yet.
  explicit AudioOutput(Mixer& mixer);
  /// Closes the device.
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  /// Opens a device (empty name: the default) at the mixer's rate and starts playback; false with a reason.
  bool Open(const std::string& deviceName = {}, int bufferFrames = 1024, std::string* error = nullptr);
  /// Stops playback and closes the device; safe when not open.
  void Close();
  /// Whether a device is open.
  bool IsOpen() const { return m_device != 0; }
  /// Name of the audio driver in use ("pulseaudio", "disk", ...), empty when closed.
  std::string DriverName() const;

 private:
  static void Callback(void* user, uint8_t* stream, int bytes);

  Mixer& m_mixer;
  uint32_t m_device = 0;
};

}  // namespace veloria
