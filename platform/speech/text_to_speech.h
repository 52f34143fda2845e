// Device text-to-speech with espeak-ng. A text is spoken in pieces (sentences, and over-long runs cut at a
// bounded length): a piece at a time is synthesised on a background thread and appended to a stream the mixer
// plays, never more than a few pieces ahead of what is heard, so memory stays flat however long the text is.
// A done callback fires when the last piece has been heard (headless: once the mixer's game time has passed it),
// also after a synthesis failure part way (what was made is heard first). Language codes such as "en-US" or
// "ko-KR" pick espeak-ng voices; an unknown code is logged once and English is used.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/audio_stream.h"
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

/// Longest piece of text synthesised at once, in bytes.
inline constexpr size_t kMaxSpeechPieceBytes = 300;
/// Most pieces held synthesised ahead of what is heard (the one playing included).
inline constexpr size_t kMaxSpeechPiecesAhead = 4;
/// Seconds of speech held ahead of what is heard before the next piece is synthesised.
inline constexpr double kSpeechLeadSeconds = 3.0;

/// Where one piece of a text lies: bytes [begin, end).
struct SpeechPiece {
  /// First byte of the piece.
  size_t begin = 0;
  /// One past its last byte.
  size_t end = 0;
};

/// The piece of `text` that starts at or after `from`: up to and including the next sentence end (., !, ? before a
/// blank; 。, ！, ？, । at once; a line break), or, for a longer run, at most maxBytes cut at the last blank, else
/// after the last comma, else at a character boundary (never inside a UTF-8 sequence). Blanks around a piece are
/// left out; begin == end == text.size() once nothing is left.
SpeechPiece NextSpeechPiece(std::string_view text, size_t from, size_t maxBytes = kMaxSpeechPieceBytes);

/// Every piece of a text, in order.
std::vector<std::string> SplitSpeechPieces(std::string_view text, size_t maxBytes = kMaxSpeechPieceBytes);

/// Makes mono samples at kSpeechSampleRate for one piece of text on the speech thread; false with a reason.
using SpeechSynthesizer = std::function<bool(const std::string& text, const SpeechSettings& settings,
                                             std::vector<float>* samples, std::string* error)>;

/// The espeak-ng voice name for a language code ("en-US" -> "en-us", "zh-CN" -> "cmn"), empty when unlisted.
std::string EspeakVoiceName(const std::string& languageCode);

/// Synthesises text now, piece by piece as speaking does, and waits for it (for tests, tools and benchmarks);
/// mono at kSpeechSampleRate.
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
  /// Makes Poll wait for the pieces it starts, so what plays depends on game time alone (headless runs).
  void SetWaitInPoll(bool wait) { m_waitInPoll = wait; }

  /// Replaces espeak-ng for the pieces of later Speak calls (empty: espeak-ng again); runs on the speech thread.
  void SetSynthesizer(SpeechSynthesizer synthesizer) { m_synthesizer = std::move(synthesizer); }

  /// Starts speaking text, cutting off whatever is being spoken (which then gets no done callback).
  void Speak(const std::string& text);
  /// Stops synthesis and playback at once; no done callback follows.
  void Stop();
  /// Whether speech is being synthesised or played.
  bool IsSpeaking() const { return m_state != State::Idle; }
  /// Whether the first piece of the current text is still being synthesised (nothing heard yet).
  bool IsSynthesizing() const { return m_state == State::Synthesizing; }
  /// Hands synthesised pieces to the mixer, starts the next when there is room, reports ended playback; call
  /// once a frame.
  void Poll();
  /// Called from Poll when spoken text has finished playing.
  void SetDoneCallback(std::function<void()> callback) { m_onDone = std::move(callback); }

  /// The mixer voice playing the speech, 0 when none.
  VoiceId CurrentVoice() const { return m_voice; }
  /// Seconds of the current text heard so far.
  double SpokenSeconds() const;
  /// Seconds synthesised and not yet heard.
  double QueuedSeconds() const { return m_stream ? m_stream->QueuedSeconds() : 0.0; }
  /// Pieces synthesised and not yet wholly heard (the one playing included).
  size_t QueuedPieces() const { return m_stream ? m_stream->QueuedBlocks() : 0; }
  /// Whether every piece of the current text has been synthesised (or synthesis gave up).
  bool SynthesisComplete() const { return m_stream && m_stream->Finished(); }
  /// Number of the piece being heard (numbers grow across texts), 0 when none is.
  uint64_t HeardPiece() const;
  /// Text of the piece being heard, empty when none is.
  std::string HeardPieceText() const;

 private:
  enum class State { Idle, Synthesizing, Playing };
  // Takes finished pieces into the stream and starts the next while there is room; `wait` waits for each.
  void Feed(bool wait);
  bool HasRoom() const;

  Mixer& m_mixer;
  SpeechSettings m_settings;
  float m_volume = 1.0f;
  bool m_waitInPoll = false;
  State m_state = State::Idle;
  SpeechSynthesizer m_synthesizer;
  std::string m_text;                 // the text being spoken
  size_t m_next = 0;                  // where its next piece starts
  std::shared_ptr<SpeechJob> m_job;   // the piece being synthesised
  uint64_t m_jobPiece = 0;
  std::string m_jobText;
  AudioStreamPtr m_stream;
  std::deque<std::pair<uint64_t, std::string>> m_pieces;  // numbers and texts of the pieces in the stream
  uint64_t m_lastPiece = 0;
  VoiceId m_voice = 0;
  std::function<void()> m_onDone;
};

}  // namespace veloria
