// The stream's queue and its play position. MixInto copies the block handles under the lock, mixes without
// it (producers only ever append, so the copied blocks stay valid and in place) and then moves the position on.
#include "platform/audio/audio_stream.h"

#include <algorithm>

namespace veloria {
namespace {

// Positions within this many frames of a block's end count as its end, so that steps of game time that add up
// to a block's length finish it despite rounding.
constexpr double kEndSlack = 1e-6;

}  // namespace

AudioStream::AudioStream(int sampleRate, int channels)
    : m_sampleRate(std::max(sampleRate, 1)), m_channels(std::max(channels, 1)) {}

void AudioStream::Push(std::vector<float> samples, uint64_t tag) {
  samples.resize(samples.size() - samples.size() % size_t(m_channels));
  if (samples.empty()) return;
  auto block = std::make_shared<AudioBlock>();
  block->samples = std::move(samples);
  block->tag = tag;
  std::lock_guard lock(m_mutex);
  if (m_finished) return;
  m_queuedFrames += FramesOf(*block);
  m_blocks.push_back(std::move(block));
}

void AudioStream::Finish() {
  std::lock_guard lock(m_mutex);
  m_finished = true;
}

bool AudioStream::Finished() const {
  std::lock_guard lock(m_mutex);
  return m_finished;
}

bool AudioStream::Drained() const {
  std::lock_guard lock(m_mutex);
  return m_finished && m_blocks.empty();
}

size_t AudioStream::QueuedFrames() const {
  std::lock_guard lock(m_mutex);
  return m_queuedFrames - std::min(m_queuedFrames, size_t(m_position));
}

size_t AudioStream::QueuedBlocks() const {
  std::lock_guard lock(m_mutex);
  return m_blocks.size();
}

double AudioStream::QueuedSeconds() const {
  std::lock_guard lock(m_mutex);
  return std::max(double(m_queuedFrames) - m_position, 0.0) / m_sampleRate;
}

double AudioStream::PlayedFrames() const {
  std::lock_guard lock(m_mutex);
  return m_playedFrames;
}

bool AudioStream::CurrentTag(uint64_t* tag) const {
  std::lock_guard lock(m_mutex);
  if (m_blocks.empty()) return false;
  *tag = m_blocks.front()->tag;
  return true;
}

bool AudioStream::Advance(double frames) {
  std::lock_guard lock(m_mutex);
  return AdvanceLocked(frames);
}

bool AudioStream::AdvanceLocked(double frames) {
  if (frames > 0 && !m_blocks.empty()) {
    m_position += frames;
    m_playedFrames += frames;
    while (!m_blocks.empty()) {
      const double length = double(FramesOf(*m_blocks.front()));
      if (m_position < length - kEndSlack) break;
      m_position -= length;
      m_queuedFrames -= size_t(length);
      m_blocks.pop_front();
    }
    if (m_blocks.empty()) {
      // Ran dry: the time past the last frame was silence, not sound still owed.
      m_playedFrames -= std::max(m_position, 0.0);
      m_position = 0;
    }
  }
  return !(m_finished && m_blocks.empty());
}

bool AudioStream::MixInto(float* out, int frames, double step, float gainLeft, float gainRight) {
  double position = 0;
  {
    std::lock_guard lock(m_mutex);
    m_mixBlocks.assign(m_blocks.begin(), m_blocks.end());
    position = m_position;
  }
  const size_t channels = size_t(m_channels);
  const size_t rightChannel = channels > 1 ? 1 : 0;
  size_t index = 0;
  int mixed = 0;
  for (; mixed < frames; ++mixed) {
    while (index < m_mixBlocks.size() && position >= double(FramesOf(*m_mixBlocks[index])) - kEndSlack) {
      position -= double(FramesOf(*m_mixBlocks[index]));
      ++index;
    }
    if (index == m_mixBlocks.size()) break;  // drained, or dry until the next block comes
    const AudioBlock& block = *m_mixBlocks[index];
    const size_t length = FramesOf(block);
    const size_t i = size_t(position);
    const float t = float(position - double(i));
    const float* a = block.samples.data() + i * channels;
    const float* b = a;
    if (i + 1 < length) b = a + channels;
    else if (index + 1 < m_mixBlocks.size()) b = m_mixBlocks[index + 1]->samples.data();
    out[2 * mixed] += (a[0] + (b[0] - a[0]) * t) * gainLeft;
    out[2 * mixed + 1] += (a[rightChannel] + (b[rightChannel] - a[rightChannel]) * t) * gainRight;
    position += step;
  }
  m_mixBlocks.clear();
  std::lock_guard lock(m_mutex);
  return AdvanceLocked(double(mixed) * step);
}

}  // namespace veloria
