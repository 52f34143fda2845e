// The device's speech services in the frame: text-to-speech and speech recognition, polled once a frame on the
// main thread, with the recognition pop-up flag the window draws as a listening overlay.
#pragma once

#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/speech/speech_recognizer.h"
#include "platform/speech/text_to_speech.h"

namespace veloria {

class Mixer;
class Microphone;

/// Device text-to-speech and recognition, owned by the backend and reached through Services().speech.
class SpeechServices : public EngineSystem {
 public:
  /// Speech through `mixer`, recognition from `microphone`; headless runs wait for synthesis in the poll so that
  /// the same script gives the same log.
  SpeechServices(Mixer& mixer, Microphone& microphone, bool headless);

  TextToSpeech& Speech() { return m_tts; }
  /// The recogniser; made (and its model loaded) on first use, so runs that never listen pay nothing.
  SpeechRecognizer& Recognition();
  /// Whether the listening pop-up shows while recognition listens.
  void SetShowPopup(bool show) { m_showPopup = show; }
  bool ShowPopup() const { return m_showPopup; }
  /// True while the window should draw the listening overlay.
  bool PopupVisible() const { return m_showPopup && m_recognizer && m_recognizer->PopupVisible(); }
  /// The microphone that recognition listens to.
  Microphone& GetMicrophone() { return m_microphone; }
  /// The overlay's prompt text.
  std::string PopupPrompt() const { return m_recognizer ? m_recognizer->PopupPrompt() : std::string(); }

  void Poll(World&) override;
  bool WorkInFlight() const override;

 private:
  Microphone& m_microphone;
  bool m_headless;
  TextToSpeech m_tts;
  std::unique_ptr<SpeechRecognizer> m_recognizer;
  bool m_showPopup = true;
};

}  // namespace veloria
