// Decoded audio in memory: interleaved float samples in -1..1 with their channel count and rate. Files,
// clips, the mixer, the microphone and speech all pass sound around in this one form.
#pragma once

#include <cstddef>
#include <vector>

namespace veloria {

/// Interleaved float samples (-1..1) with their channel count and sample rate.
struct PcmBuffer {
  /// Interleaved samples, frame after frame.
  std::vector<float> samples;
  /// Samples per frame.
  int channels = 1;
  /// Frames per second.
  int sampleRate = 0;

  /// Number of frames (samples per channel).
  size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
  /// Length in seconds; 0 when the rate is unknown.
  double Seconds() const { return sampleRate > 0 ? double(Frames()) / sampleRate : 0.0; }
};

}  // namespace veloria
