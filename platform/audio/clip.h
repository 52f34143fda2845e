// A named piece of decoded sound that voices, microphones and speech hand around. Clips never change once
// made, so they are shared as shared_ptr<const AudioClip> between the main thread and the audio thread.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/media/pcm.h"

namespace veloria {

/// A named, immutable piece of sound.
struct AudioClip {
  /// Name for logs and lookups.
  std::string name;
  /// The sound itself.
  PcmBuffer pcm;

  /// Length in seconds.
  double LengthSeconds() const { return pcm.Seconds(); }
  /// Number of samples per channel.
  size_t SampleCount() const { return pcm.Frames(); }
  /// Channels per frame.
  int Channels() const { return pcm.channels; }
  /// Samples per second.
  int Frequency() const { return pcm.sampleRate; }

  /// Makes a shareable clip from a buffer.
  static std::shared_ptr<const AudioClip> Make(std::string name, PcmBuffer pcm) {
    return std::make_shared<const AudioClip>(AudioClip{std::move(name), std::move(pcm)});
  }
};

/// How clips are shared.
using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace veloria
