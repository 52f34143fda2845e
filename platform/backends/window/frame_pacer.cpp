// The frame-rate cap's schedule and its sleep.
#include "platform/backends/window/frame_pacer.h"

#include <thread>

namespace veloria {

void FramePacer::SetMaxFps(double maxFps) {
  m_maxFps = maxFps > 0 ? maxFps : 0;
  m_period = m_maxFps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_maxFps))
                          : Clock::duration{};
  m_started = false;
}

void FramePacer::Wait() {
  if (m_maxFps <= 0) return;
  const Clock::time_point now = Clock::now();
  // At 50 frames per second the period is 20 ms: a frame 5 ms late returns at once and keeps the
  // schedule, while one 25 ms late is next due 20 ms from now.
  if (!m_started || now - m_due > m_period) {
    m_due = now + m_period;
    m_started = true;
  }
  std::this_thread::sleep_until(m_due);
  m_due += m_period;
}

}  // namespace veloria
