// Polling the speech services from the frame.
#include "platform/speech/speech_services.h"

namespace veloria {

SpeechServices::SpeechServices(Mixer& mixer, Microphone& microphone, bool headless)
    : m_microphone(microphone), m_headless(headless), m_tts(mixer) {
  m_tts.SetWaitInPoll(headless);
}

SpeechRecognizer& SpeechServices::Recognition() {
  if (!m_recognizer) {
    m_recognizer = std::make_unique<SpeechRecognizer>(m_microphone);
    // Headless runs are deterministic: the model is ready (and says so) before the frame that asked for it goes on.
    if (m_headless) {
      m_recognizer->WaitForIdle(30);
      m_recognizer->Poll();
    }
  }
  return *m_recognizer;
}

void SpeechServices::Poll(World&) {
  m_tts.Poll();
  if (m_recognizer) m_recognizer->Poll();
}

bool SpeechServices::WorkInFlight() const {
  return m_tts.IsSynthesizing() || (m_recognizer && m_recognizer->IsListening());
}

}  // namespace veloria
