// Device speech recognition with pocketsphinx: listens to a Microphone, and after the speaker falls silent
// delivers the recognised text through a callback from Poll on the main thread. The model loads once, in
// the background, when the recogniser is made; decoding runs on the recogniser's own thread. One
// utterance per StartListening, like a system speech pop-up, whose visibility and prompt the window layer
// reads here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace veloria {

class Microphone;

/// Turns speech heard by a microphone into text.
class SpeechRecognizer {
 public:
  /// Where the model is and how capture runs.
  struct Options {
    /// Folder holding the acoustic model "en-us", "en-us.lm.bin" and "cmudict-en-us.dict".
    std::string modelDir = "/usr/share/pocketsphinx/model/en-us";
    /// Rate the microphone is started at when it is not already recording.
    int captureRate = 16000;
    /// Longest utterance; the microphone buffer is this long, and listening ends when it is full.
    int maxSeconds = 30;
  };

  /// A recogniser listening to `microphone` (which must outlive it); starts loading the model.
  explicit SpeechRecognizer(Microphone& microphone);
  /// A recogniser with explicit options.
  SpeechRecognizer(Microphone& microphone, Options options);
  /// Stops listening and the decoding thread.
  ~SpeechRecognizer();
  SpeechRecognizer(const SpeechRecognizer&) = delete;
  SpeechRecognizer& operator=(const SpeechRecognizer&) = delete;

  /// Sets the language code; one without a model is logged once and recognition then delivers nothing.
  void SetLanguage(const std::string& code);
  /// The language code in use.
  const std::string& Language() const { return m_language; }
  /// Whether a model exists for the language in use.
  bool HasModel() const;
  /// Whether the model has finished loading successfully.
  bool IsModelReady() const;
  /// Restricts recognition to a JSGF grammar; an empty text goes back to the general language model.
  void SetGrammar(const std::string& jsgf);

  /// Starts listening for one utterance, showing the prompt in the pop-up; false when it cannot.
  bool StartListening(const std::string& prompt = {});
  /// Stops listening; nothing more is delivered for this utterance and no end callback follows.
  void StopListening();
  /// Whether an utterance is being listened for.
  bool IsListening() const { return m_listening; }
  /// Delivers a text as if it had been recognised (from the next Poll), ending listening like a result does.
  void InjectResult(const std::string& text);

  /// Feeds captured sound to the decoder, delivers results and logs progress; call once a frame.
  void Poll();
  /// Waits until the decoder has taken in everything fed so far (deterministic runs, tests); false on timeout.
  bool WaitForIdle(double timeoutSeconds);
  /// Called from Poll with each recognised text.
  void SetResultCallback(std::function<void(const std::string&)> callback) { m_onResult = std::move(callback); }
  /// Called from Poll when listening ends by itself (after a result, or with nothing recognised).
  void SetEndCallback(std::function<void()> callback) { m_onEnd = std::move(callback); }

  /// Whether the listening pop-up should be shown.
  bool PopupVisible() const { return m_listening; }
  /// The pop-up's prompt text.
  const std::string& PopupPrompt() const { return m_prompt; }

 private:
  struct Worker;

  void FinishListening(bool notify);

  Microphone& m_microphone;
  Options m_options;
  std::unique_ptr<Worker> m_worker;
  std::string m_language = "en-US";
  std::set<std::string> m_reportedLanguages;
  std::string m_prompt;
  bool m_listening = false;
  bool m_ownsMicrophone = false;
  bool m_finishSent = false;
  bool m_readyReported = false;
  uint64_t m_session = 0;
  size_t m_consumed = 0;
  std::vector<std::string> m_injected;
  std::function<void(const std::string&)> m_onResult;
  std::function<void()> m_onEnd;
};

}  // namespace veloria
