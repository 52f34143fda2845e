// Sound that arrives while it plays: a producer (speech synthesis) appends blocks of samples and the mixer plays
// them in order, dropping each block once it has been heard, so only the blocks ahead of the play position are
// held. A stream that runs dry before it is finished plays silence until the next block comes; a finished
// stream ends once everything queued has played. One consumer (the mixer) and any number of producer calls.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace veloria {

/// One block of interleaved samples, tagged with what it came from.
struct AudioBlock {
  /// Interleaved samples, Channels() per frame.
  std::vector<float> samples;
  /// The producer's mark for the block (for speech: the piece of text it says).
  uint64_t tag = 0;
};

/// A queue of sample blocks played as one continuous sound.
class AudioStream {
 public:
  /// An empty stream at a sample rate (frames per second) and channel count.
  AudioStream(int sampleRate, int channels = 1);

  /// Frames per second.
  int SampleRate() const { return m_sampleRate; }
  /// Channels per frame.
  int Channels() const { return m_channels; }

  /// Appends a block (a partial last frame is dropped); ignored once the stream is finished or empty of frames.
  void Push(std::vector<float> samples, uint64_t tag = 0);
  /// Marks the stream complete: it ends once what is queued has played.
  void Finish();
  /// Whether Finish has been called.
  bool Finished() const;
  /// Whether the stream is finished and everything in it has played.
  bool Drained() const;

  /// Frames queued and not yet played.
  size_t QueuedFrames() const;
  /// Blocks holding frames not yet played (the one playing included).
  size_t QueuedBlocks() const;
  /// Seconds queued and not yet played.
  double QueuedSeconds() const;
  /// Frames played so far (silence while the stream ran dry does not count).
  double PlayedFrames() const;
  /// The tag of the block playing now; false when nothing is queued.
  bool CurrentTag(uint64_t* tag) const;

  /// Moves the play position on by a number of frames, dropping the blocks passed; false once drained.
  bool Advance(double frames);
  /// Adds `frames` stereo frames to `out` (interleaved), reading `step` stream frames per output frame with the
  /// given gains, and moves the play position on; false once drained.
  bool MixInto(float* out, int frames, double step, float gainLeft, float gainRight);

 private:
  using BlockPtr = std::shared_ptr<const AudioBlock>;
  size_t FramesOf(const AudioBlock& block) const { return block.samples.size() / size_t(m_channels); }
  bool AdvanceLocked(double frames);

  const int m_sampleRate;
  const int m_channels;
  mutable std::mutex m_mutex;
  std::deque<BlockPtr> m_blocks;
  size_t m_queuedFrames = 0;    // frames in m_blocks, the front block whole
  double m_position = 0;        // frames into the front block
  double m_playedFrames = 0;    // frames of all dropped blocks plus m_position
  bool m_finished = false;
  std::vector<BlockPtr> m_mixBlocks;  // used by MixInto only, kept to avoid allocating per call
};

/// How streams are shared between their producer and the mixer.
using AudioStreamPtr = std::shared_ptr<AudioStream>;

}  // namespace veloria
