// Device text-to-speech with espeak-ng: text becomes a mono 22050 Hz clip on a background thread, is handed
// back in Poll and played on the mixer; a done callback fires when playback has ended (headless: once the
// mixer's game time has passed the clip). Language codes such as "en-US" or "ko-KR" pick espeak-ng voices;
// an unknown code is logged once and English is used.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/audio/clip.h"
#include "platform/audio/mixer.h"
#include "platform/media/pcm.h"

namespace veloria {

/// Sample rate of synthesised speech.
inline constexpr int kSpeechSampleRate = 22050;

/// How text is spoken: a language code and pitch and rate factors (1 = the voice's normal).
struct SpeechSettings {
  /// Language code, e.g. "en-US".
  std::string language = "en-US";
  /// Pitch factor: 0..2 spans espeak-ng's whole range.
  float pitch = 1.0f;
  /// Speaking rate factor: 1 is about 175 words a minute.
  float rate = 1.0f;
};

/// The espeak-ng voice name for a language code ("en-US" -> "en-us", "zh-CN" -> "cmn"), empty when unlisted.
std::string EspeakVoiceName(const std::string& languageCode);

/// Synthesises text now and waits for it (for tests, tools and benchmarks); mono at kSpeechSampleRate.
PcmBuffer Synthesize(const std::string& text, const SpeechSettings& settings = {});

/// One synthesis request on the speech thread (defined where that thread lives).
struct SpeechJob;

/// Speaks text through a mixer without stalling the caller.
class TextToSpeech {
 public:
  /// Speech played on `mixer`, which must outlive this object.
  explicit TextToSpeech(Mixer& mixer);
  /// Stops any speech.
  ~TextToSpeech();
  TextToSpeech(const TextToSpeech&) = delete;
  TextToSpeech& operator=(const TextToSpeech&) = delete;

  /// Sets the language code for the next Speak.
  void SetLanguage(const std::string& code) { m_settings.language = code; }
  /// The language code in use.
  const std::string& Language() const { return m_settings.language; }
  /// Sets the pitch factor (1 = normal, 2 = the highest espeak-ng allows, 0 = the lowest).
  void SetPitch(float pitch) { m_settings.pitch = pitch; }
  /// The pitch factor.
  float Pitch() const { return m_settings.pitch; }
  /// Sets the speaking rate factor (1 = normal, about 175 words a minute).
  void SetRate(float rate) { m_settings.rate = rate; }
  /// The speaking rate factor.
  float Rate() const { return m_settings.rate; }
  /// Sets the gain of the voice speech plays on.
  void SetVolume(float volume);
  /// Makes Poll wait for synthesis to finish, so playback starts on a predictable frame (headless runs).
  void SetWaitInPoll(bool wait) { m_waitInPoll = wait; }

  /// Starts speaking text, cutting off whatever is being spoken (which then gets no done callback).
  void Speak(const std::string& text);
  /// Stops synthesis and playback at once; no done callback follows.
  void Stop();
  /// Whether speech is being synthesised or played.
  bool IsSpeaking() const { return m_state != State::Idle; }
  /// Whether synthesis is still running for the current text.
  bool IsSynthesizing() const { return m_state == State::Synthesizing; }
  /// Hands finished synthesis to the mixer and reports ended playback; call once a frame.
  void Poll();
  /// Called from Poll when spoken text has finished playing.
  void SetDoneCallback(std::function<void()> callback) { m_onDone = std::move(callback); }

  /// The clip being played, null when none.
  ClipPtr CurrentClip() const { return m_clip; }
  /// The mixer voice playing the speech, 0 when none.
  VoiceId CurrentVoice() const { return m_voice; }

 private:
  enum class State { Idle, Synthesizing, Playing };

  Mixer& m_mixer;
  SpeechSettings m_settings;
  float m_volume = 1.0f;
  bool m_waitInPoll = false;
  State m_state = State::Idle;
  std::shared_ptr<SpeechJob> m_job;
  ClipPtr m_clip;
  VoiceId m_voice = 0;
  std::function<void()> m_onDone;
};

}  // namespace veloria
