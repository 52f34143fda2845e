// The frame-rate cap's schedule and its sleep, the swap watch's verdict and the choice of cap.
#include "platform/backends/window/frame_pacer.h"

#include <algorithm>
#include <thread>

namespace veloria {

void FramePacer::SetMaxFps(double maxFps) {
  m_maxFps = maxFps > 0 ? maxFps : 0;
  m_period = m_maxFps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_maxFps))
                          : Clock::duration{};
  m_started = false;
}

FramePacer::Clock::duration FramePacer::Delay(Clock::time_point now) {
  if (m_maxFps <= 0) return Clock::duration{};
  if (!m_started || now - m_due > m_period) {
    m_due = now + m_period;
    m_started = true;
  }
  const Clock::duration delay = std::max(Clock::duration{}, m_due - now);
  m_due += m_period;
  return delay;
}

void FramePacer::Wait() {
  if (m_maxFps <= 0) return;
  const Clock::duration delay = Delay(Clock::now());
  if (delay > Clock::duration{}) std::this_thread::sleep_for(delay);
}

namespace {
constexpr int kStartUpIntervals = 5;
}  // namespace

SwapWatch::SwapWatch(double refreshHz, int samples)
    : m_threshold(0.5 / (refreshHz > 0 ? refreshHz : 60)), m_samples(std::max(1, samples)) {}

void SwapWatch::AddInterval(double seconds) {
  if (m_decided) return;
  if (m_skipped < kStartUpIntervals) {
    ++m_skipped;
    return;
  }
  m_intervals.push_back(seconds);
  if (int(m_intervals.size()) < m_samples) return;
  // The median: a few slow frames (loading, a hitch) do not hide swaps that never wait, nor the reverse.
  std::nth_element(m_intervals.begin(), m_intervals.begin() + m_intervals.size() / 2, m_intervals.end());
  m_doNotWait = m_intervals[m_intervals.size() / 2] < m_threshold;
  m_decided = true;
  m_intervals.clear();
}

double ChooseFrameCap(const PacingState& state) {
  if (state.hidden) return kHiddenFps;
  double asked = state.maxFps;
  if (asked < 0) asked = state.softwareRenderer ? kSoftwareFps : state.vsyncHolds ? 0 : kDefaultFps;
  else if (state.vsyncHolds) asked = 0;
  if (!state.focused) return asked > 0 ? std::min(asked, kBackgroundFps) : kBackgroundFps;
  return asked;
}

}  // namespace veloria
