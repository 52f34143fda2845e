// Sound capture into a fixed-length mono clip buffer that fills as capture runs. Without looping the buffer
// does not wrap: capture stops by itself when it is full; with looping it wraps to the start. Two sources:
// a WAV file played from the moment capture starts and advanced by game time (headless runs), and an SDL
// capture device (window runs).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/clip.h"

namespace veloria {

/// A capture source writing into a clip buffer.
class Microphone {
 public:
  /// Subclasses end capture in their own destructors.
  virtual ~Microphone() = default;

  /// Starts capture into a fresh buffer of lengthSeconds at sampleRate (mono); false if it cannot start.
  bool Start(const std::string& deviceName, bool loop, int lengthSeconds, int sampleRate);
  /// Ends capture and releases the source; the buffer keeps what was captured.
  void End();
  /// Whether capture is running (false once a non-looping buffer is full).
  bool IsRecording() const;
  /// Samples written so far (the write position, which wraps when looping).
  size_t Position() const;
  /// Samples written since Start, counting past wraps.
  size_t TotalWritten() const;
  /// Rate of the buffer, as asked at Start.
  int SampleRate() const;
  /// Length of the buffer in samples.
  size_t Length() const;
  /// A copy of the whole buffer (zeros where nothing was written yet).
  std::vector<float> Samples() const;
  /// Copies up to `count` samples from `offset` in the buffer; returns how many were copied.
  size_t Read(size_t offset, float* out, size_t count) const;
  /// The buffer as a clip named "Microphone" (a snapshot).
  ClipPtr Clip() const;

  /// Names of the capture devices this source offers.
  virtual std::vector<std::string> Devices() const = 0;
  /// Advances capture by game time; only sources paced by game time do anything here.
  virtual void Advance(double seconds) { (void)seconds; }

 protected:
  /// Opens the source for capture at the rate; false with a reason when it cannot.
  virtual bool OpenCapture(const std::string& deviceName, int sampleRate, std::string* error) = 0;
  /// Closes the source; called with capture stopped.
  virtual void CloseCapture() = 0;
  /// Appends captured samples to the buffer from any thread; ignored when not recording.
  void Write(const float* samples, size_t count);
  /// Appends silence to the buffer.
  void WriteSilence(size_t count);

 private:
  void WriteLocked(const float* samples, size_t count);

  mutable std::mutex m_mutex;
  std::vector<float> m_buffer;
  size_t m_position = 0;
  size_t m_total = 0;
  int m_sampleRate = 0;
  bool m_loop = false;
  bool m_recording = false;
  bool m_open = false;
};

/// Headless capture: plays a WAV file (mono, resampled to the capture rate) from the moment capture
/// starts, paced by Advance; silence after its end, and silence with a logged error for a missing or bad file.
class WavFileMicrophone : public Microphone {
 public:
  /// A microphone with no file yet (captures silence).
  WavFileMicrophone() = default;
  /// A microphone playing the WAV file at `path`.
  explicit WavFileMicrophone(const std::string& path);

  /// Sets the file to play from the next Start; a missing or bad file is logged now.
  void SetFile(const std::string& path);
  /// The file set, empty for none.
  const std::string& File() const { return m_path; }

  /// One device: "WAV file".
  std::vector<std::string> Devices() const override;
  /// Delivers the file's next samples for that much game time.
  void Advance(double seconds) override;

 protected:
  bool OpenCapture(const std::string& deviceName, int sampleRate, std::string* error) override;
  void CloseCapture() override;

 private:
  std::optional<PcmBuffer> Load(int sampleRate);

  std::string m_path;
  std::vector<float> m_source;
  size_t m_sourcePosition = 0;
  double m_elapsed = 0;
  size_t m_delivered = 0;
  int m_rate = 0;
};

/// Capture from an SDL audio device.
class SdlMicrophone : public Microphone {
 public:
  /// A microphone with no device open yet.
  SdlMicrophone() = default;
  /// Ends capture.
  ~SdlMicrophone() override;

  /// Names of SDL's capture devices.
  std::vector<std::string> Devices() const override;

 protected:
  bool OpenCapture(const std::string& deviceName, int sampleRate, std::string* error) override;
  void CloseCapture() override;

 private:
  static void Callback(void* user, unsigned char* stream, int bytes);

  unsigned m_device = 0;
};

}  // namespace veloria
