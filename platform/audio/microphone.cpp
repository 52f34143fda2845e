// The capture buffer shared by every microphone, the WAV file source paced by game time and the SDL
// capture device. The buffer's mutex is never held while a device is opened or closed, because SDL waits
// for its capture thread, which may be waiting for the buffer.
#include "platform/audio/microphone.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/media/audio_file.h"

namespace veloria {

bool Microphone::Start(const std::string& deviceName, bool loop, int lengthSeconds, int sampleRate) {
  // The previous capture is ended before anything else, even if the arguments are then refused.
  // Otherwise the old source could write into the fresh buffer, and OpenCapture could run on a
  // source that is still open.
  End();
  if (lengthSeconds <= 0 || sampleRate <= 0) {
    Log::Error("microphone: length and rate must be positive (got " + std::to_string(lengthSeconds) + " s at " +
                   std::to_string(sampleRate) + " Hz)",
               "audio");
    return false;
  }
  {
    std::lock_guard lock(m_mutex);
    // Both factors are widened before multiplying so that a long buffer does not overflow int; 2 s
    // at 16000 Hz gives 32000 samples.
    m_buffer.assign(size_t(lengthSeconds) * size_t(sampleRate), 0.0f);
    m_position = 0;
    m_total = 0;
    m_sampleRate = sampleRate;
    m_loop = loop;
    // Recording is switched on before the source opens because a device may deliver samples from
    // its own thread at once, and WriteLocked drops whatever arrives while this is false.
    m_recording = true;
  }
  std::string error;
  if (!OpenCapture(deviceName, sampleRate, &error)) {
    std::lock_guard lock(m_mutex);
    // m_open is still false here, so a later End does not call CloseCapture for a source that
    // never opened.
    m_recording = false;
    Log::Error("microphone: " + error, "audio");
    return false;
  }
  m_open = true;
  return true;
}

// A full non-looping buffer clears m_recording by itself while the source is still open. That is
// why m_open is kept separately: End must close the source in that case too. A second End finds
// m_open false and does nothing more.
void Microphone::End() {
  {
    std::lock_guard lock(m_mutex);
    m_recording = false;
  }
  if (m_open) {
    m_open = false;
    CloseCapture();
  }
}

bool Microphone::IsRecording() const {
  std::lock_guard lock(m_mutex);
  return m_recording;
}

// Equals Length once a non-looping buffer is full; when looping it stays below Length, because
// WriteLocked wraps as soon as the end is reached.
size_t Microphone::Position() const {
  std::lock_guard lock(m_mutex);
  return m_position;
}

size_t Microphone::TotalWritten() const {
  std::lock_guard lock(m_mutex);
  return m_total;
}

int Microphone::SampleRate() const {
  std::lock_guard lock(m_mutex);
  return m_sampleRate;
}

size_t Microphone::Length() const {
  std::lock_guard lock(m_mutex);
  return m_buffer.size();
}

std::vector<float> Microphone::Samples() const {
  std::lock_guard lock(m_mutex);
  return m_buffer;
}

size_t Microphone::Read(size_t offset, float* out, size_t count) const {
  std::lock_guard lock(m_mutex);
  // Besides giving 0 for an offset past the end, this keeps the subtraction below from wrapping
  // around. Reading follows buffer order and does not continue at the start, so a caller following
  // a looping capture needs two reads across the wrap.
  if (offset >= m_buffer.size()) return 0;
  const size_t n = std::min(count, m_buffer.size() - offset);
  std::copy_n(m_buffer.begin() + std::ptrdiff_t(offset), n, out);
  return n;
}

ClipPtr Microphone::Clip() const {
  std::lock_guard lock(m_mutex);
  PcmBuffer pcm;
  pcm.samples = m_buffer;
  pcm.channels = 1;
  pcm.sampleRate = m_sampleRate;
  return AudioClip::Make("Microphone", std::move(pcm));
}

void Microphone::Write(const float* samples, size_t count) {
  std::lock_guard lock(m_mutex);
  WriteLocked(samples, count);
}

void Microphone::WriteSilence(size_t count) {
  std::lock_guard lock(m_mutex);
  WriteLocked(nullptr, count);
}

// The caller holds m_mutex; null samples mean silence. Each pass fills at most up to the buffer's
// end. With length 10, position 8 and 5 samples, looping writes 2, wraps and writes 3, leaving
// position 3. Without looping it writes 2, stops recording at position 10 and drops the other 3.
void Microphone::WriteLocked(const float* samples, size_t count) {
  while (m_recording && count > 0 && !m_buffer.empty()) {
    const size_t n = std::min(count, m_buffer.size() - m_position);
    if (samples) {
      std::copy_n(samples, n, m_buffer.begin() + std::ptrdiff_t(m_position));
      samples += n;
    } else {
      std::fill_n(m_buffer.begin() + std::ptrdiff_t(m_position), n, 0.0f);
    }
    m_position += n;
    m_total += n;
    count -= n;
    // Wrapping or stopping right here means each pass starts with room left, so n is at least 1
    // and the loop makes progress.
    if (m_position == m_buffer.size()) {
      if (m_loop) {
        m_position = 0;
      } else {
        m_recording = false;
      }
    }
  }
}

// ---- WAV file source ----

WavFileMicrophone::WavFileMicrophone(const std::string& path) { SetFile(path); }

void WavFileMicrophone::SetFile(const std::string& path) {
  m_path = path;
  // This load only reports problems early: its result is discarded, and rate 0 skips the
  // resampling. OpenCapture reads the file again, and a capture already running keeps the samples
  // it has.
  if (!path.empty()) Load(0);
}

std::optional<PcmBuffer> WavFileMicrophone::Load(int sampleRate) {
  std::string error;
  std::optional<PcmBuffer> pcm = ReadWav(m_path, &error);
  if (!pcm) {
    Log::Error("microphone file: " + error + " (capturing silence)", "audio");
    return std::nullopt;
  }
  PcmBuffer mono = MixToMono(*pcm);
  return sampleRate > 0 ? Resample(mono, sampleRate) : mono;
}

std::vector<std::string> WavFileMicrophone::Devices() const { return {"WAV file"}; }

// Opening succeeds even when the file cannot be read: m_source is then empty and Advance delivers
// silence. Resetting the counters makes each Start play from the file's beginning.
bool WavFileMicrophone::OpenCapture(const std::string&, int sampleRate, std::string*) {
  m_source.clear();
  if (!m_path.empty()) {
    if (std::optional<PcmBuffer> pcm = Load(sampleRate)) m_source = std::move(pcm->samples);
  }
  m_sourcePosition = 0;
  m_elapsed = 0;
  m_delivered = 0;
  m_rate = sampleRate;
  return true;
}

void WavFileMicrophone::CloseCapture() { m_source.clear(); }

void WavFileMicrophone::Advance(double seconds) {
  // The recording check also matters after CloseCapture, which empties m_source but leaves
  // m_sourcePosition alone; the size subtraction below relies on not being reached then.
  if (seconds <= 0 || !IsRecording()) return;
  m_elapsed += seconds;
  // Counting from the start rather than per step keeps rounding from drifting over many frames.
  const size_t due = size_t(std::floor(m_elapsed * m_rate + 1e-6));
  // At 16000 Hz and steps of 1/60 s the totals due are 266, 533 and 800, so the frames deliver
  // 266, 267 and 267 samples.
  size_t count = due > m_delivered ? due - m_delivered : 0;
  m_delivered = due;
  const size_t fromFile = std::min(count, m_source.size() - m_sourcePosition);
  if (fromFile > 0) {
    Write(m_source.data() + m_sourcePosition, fromFile);
    m_sourcePosition += fromFile;
    count -= fromFile;
  }
  if (count > 0) WriteSilence(count);
}

// ---- SDL capture device ----

SdlMicrophone::~SdlMicrophone() { End(); }

// Runs on SDL's capture thread. The stream is mono float, so the byte count divided by the size of
// a float is the number of samples.
void SdlMicrophone::Callback(void* user, unsigned char* stream, int bytes) {
  static_cast<SdlMicrophone*>(user)->Write(reinterpret_cast<const float*>(stream), size_t(bytes) / sizeof(float));
}

std::vector<std::string> SdlMicrophone::Devices() const {
  std::vector<std::string> names;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  const int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
  // SDL counts subsystem starts, so this undoes only the start above and leaves a device that is
  // open elsewhere running.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

bool SdlMicrophone::OpenCapture(const std::string& deviceName, int sampleRate, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = std::string("cannot start SDL audio: ") + SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &SdlMicrophone::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The final 0 allows SDL no format changes, so it converts and the callback gets mono floats at
  // the requested rate, which is what the buffer is sized for.
  m_device = SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 1, &want, &have, 0);
  if (m_device == 0) {
    *error = std::string("cannot open capture device") + (deviceName.empty() ? "" : " '" + deviceName + "'") + ": " +
             SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // SDL opens devices paused; capture begins with this call.
  SDL_PauseAudioDevice(m_device, 0);
  return true;
}

void SdlMicrophone::CloseCapture() {
  if (m_device == 0) return;
  SDL_CloseAudioDevice(m_device);
  m_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace veloria
