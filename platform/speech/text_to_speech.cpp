// Splitting a text into pieces, and the thread that synthesises them. espeak-ng keeps global state, so one
// process-wide thread owns it: it initialises espeak-ng in synchronous mode on first use and runs synthesis jobs
// (one piece each) in order. A job ends when espeak_ng_Synchronize returns (the synchronous mode never sends an
// end-of-message event); a cancelled job is cut short from the sample callback. Results travel back through
// futures; all logging stays on the caller's thread. The main thread decides when the next piece is made, from
// how much of the stream is still unheard.
#include "platform/speech/text_to_speech.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/log.h"

namespace veloria {

// Turns text into spoken sound piece by piece. NextSpeechPiece picks the next stretch of text, a
// SpeechJob carries it to the one speech thread, and the job's future brings a SynthesisResult
// back. Synthesize does this in a blocking loop and joins the samples, while TextToSpeech keeps at
// most one job outstanding and pushes each result into an AudioStream that the mixer plays. Poll
// has to be called repeatedly, because it alone collects later results, starts playback and
// notices the end. The threads share the job queue, guarded by a mutex, and each job's atomic
// cancelled flag.
struct SynthesisResult {
  PcmBuffer pcm;
  bool fellBack = false;  // the language had no voice and English was used
  std::string error;
};

// One piece on its way to the speech thread. It is held by shared_ptr from both sides, so the
// speaker can cancel and drop its reference while the thread still works on the job. It owns
// copies of the text, settings and synthesizer, so it doesn't depend on the TextToSpeech that made
// it. The future must stay declared after the promise, because its initialiser reads the promise.
struct SpeechJob {
  std::string text;
  SpeechSettings settings;
  SpeechSynthesizer synthesizer;  // empty: espeak-ng
  std::atomic<bool> cancelled{false};
  std::promise<SynthesisResult> promise;
  std::future<SynthesisResult> future = promise.get_future();
};

namespace {

using Job = SpeechJob;

// Brings a code to the form of the voice table's keys: "en_US" becomes "en-us". The cast to
// unsigned char matters because std::tolower is undefined for negative values.
std::string Normalise(const std::string& code) {
  std::string out;
  for (char c : code) out += c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Maps normalised language codes to espeak-ng voice names. Keys must be lower case with dashes, or
// a lookup through Normalise can't find them.
const std::map<std::string, std::string>& VoiceTable() {
  static const std::map<std::string, std::string> table = {
      {"en", "en-us"},     {"en-us", "en-us"},  {"en-gb", "en-gb"},  {"en-au", "en-gb"},  {"en-in", "en-gb"},
      {"en-ca", "en-us"},  {"ko", "ko"},        {"ko-kr", "ko"},     {"ja", "ja"},        {"ja-jp", "ja"},
      {"th", "th"},        {"th-th", "th"},     {"de", "de"},        {"de-de", "de"},     {"de-at", "de"},
      {"fr", "fr-fr"},     {"fr-fr", "fr-fr"},  {"fr-ca", "fr-fr"},  {"fr-be", "fr-be"},  {"es", "es"},
      {"es-es", "es"},     {"es-mx", "es-419"}, {"es-us", "es-419"}, {"zh", "cmn"},       {"zh-cn", "cmn"},
      {"zh-tw", "cmn"},    {"zh-hk", "yue"},    {"it", "it"},        {"it-it", "it"},     {"pt", "pt"},
      {"pt-pt", "pt"},     {"pt-br", "pt-br"},  {"ru", "ru"},        {"ru-ru", "ru"},     {"nl", "nl"},
      {"nl-nl", "nl"},     {"pl", "pl"},        {"pl-pl", "pl"},     {"sv", "sv"},        {"sv-se", "sv"},
      {"tr", "tr"},        {"tr-tr", "tr"},     {"vi", "vi"},        {"vi-vn", "vi"},     {"id", "id"},
      {"id-id", "id"},     {"hi", "hi"},        {"hi-in", "hi"},     {"ar", "ar"},        {"ar-sa", "ar"},
  };
  return table;
}

// The thread that owns espeak-ng.
class SpeechThread {
 public:
  // The thread starts with the first call and is joined when static objects are destroyed.
  static SpeechThread& Get() {
    static SpeechThread instance;
    return instance;
  }

  void Submit(std::shared_ptr<Job> job) {
    {
      std::lock_guard lock(m_mutex);
      m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
  }

 private:
  // m_thread is the last member so that the mutex, the condition variable, the queue and the flags
  // exist before Run can touch them. Keep it last.
  SpeechThread() : m_thread([this] { Run(); }) {}

  // Quitting doesn't drop queued work: Run leaves its loop only once the queue is empty, so jobs
  // still waiting are answered before the join returns.
  ~SpeechThread() {
    {
      std::lock_guard lock(m_mutex);
      m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }

  // espeak-ng calls this during synthesis with a chunk of 16-bit samples; returning 1 aborts the
  // synthesis and 0 lets it go on. Dividing by 32768 maps -32768 to -1.0 and 32767 to just under
  // 1.0. The callback is a plain function pointer, hence the static job and sample buffer.
  static int OnSamples(short* samples, int count, espeak_EVENT*) {
    Job* job = s_current;
    if (!job) return 1;
    if (samples && count > 0) {
      std::vector<float>& out = s_samples;
      for (int i = 0; i < count; ++i) out.push_back(float(samples[i]) / 32768.0f);
    }
    return job->cancelled ? 1 : 0;
  }

  void Run() {
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_queue.empty()) break;
        job = std::move(m_queue.front());
        m_queue.pop_front();
      }
      // A job cancelled while it was queued still gets a value, an empty result, so anyone waiting
      // on its future is released without synthesis being run.
      job->promise.set_value(job->cancelled     ? SynthesisResult{}
                             : job->synthesizer ? SynthesiseWith(*job)
                                                : Synthesise(*job));
    }
    if (m_initialised) espeak_ng_Terminate();
  }

  // Runs on the speech thread at the first job that needs espeak-ng. A failure is kept in
  // m_initError and returned to every later job; initialisation is not tried again in this
  // process.
  bool Initialise(std::string* error) {
    if (m_initialised) return true;
    if (!m_initError.empty()) {
      *error = m_initError;
      return false;
    }
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    if (status == ENS_OK) status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK) {
      char message[512] = {};
      espeak_ng_GetStatusCodeMessage(status, message, sizeof message);
      espeak_ng_ClearErrorContext(&context);
      m_initError = std::string("cannot start espeak-ng: ") + message;
      *error = m_initError;
      return false;
    }
    espeak_SetSynthCallback(&SpeechThread::OnSamples);
    m_initialised = true;
    return true;
  }

  // Selects the voice for a language code; false when English had to stand in.
  bool SelectVoice(const std::string& code) {
    // Candidates are tried from specific to general: the table's voice, the whole code, then the
    // part before the dash. "en_NZ" isn't in the table, so it tries "en-nz" and then "en". The
    // outcome is cached under the code as given, with an empty string meaning that no candidate
    // worked.
    auto cached = m_voices.find(code);
    if (cached == m_voices.end()) {
      const std::string normal = Normalise(code);
      std::vector<std::string> candidates;
      if (auto it = VoiceTable().find(normal); it != VoiceTable().end()) candidates.push_back(it->second);
      if (!normal.empty()) candidates.push_back(normal);
      if (const size_t dash = normal.find('-'); dash != std::string::npos) candidates.push_back(normal.substr(0, dash));
      std::string chosen;
      for (const std::string& name : candidates)
        if (espeak_SetVoiceByName(name.c_str()) == EE_OK) {
          chosen = name;
          break;
        }
      cached = m_voices.emplace(code, chosen).first;
    }
    const bool found = !cached->second.empty();
    // The voice is global state in espeak-ng and may be left over from another job, so it is set
    // even when the cache already knew the answer.
    espeak_SetVoiceByName(found ? cached->second.c_str() : "en-us");
    return found;
  }

  // Runs a caller-supplied synthesizer, on the speech thread. Either a false return or a non-empty
  // error counts as failure, and a failed piece delivers no samples, not even partial ones. The
  // cancelled flag isn't looked at while the synthesizer runs.
  static SynthesisResult SynthesiseWith(Job& job) {
    SynthesisResult result;
    result.pcm.channels = 1;
    result.pcm.sampleRate = kSpeechSampleRate;
    if (!job.synthesizer(job.text, job.settings, &result.pcm.samples, &result.error) && result.error.empty())
      result.error = "speech synthesis failed";
    if (!result.error.empty()) result.pcm.samples.clear();
    return result;
  }

  SynthesisResult Synthesise(Job& job) {
    SynthesisResult result;
    result.pcm.channels = 1;
    result.pcm.sampleRate = kSpeechSampleRate;
    // Blank or empty text gives an empty result without an error, before espeak-ng is even
    // started.
    if (std::all_of(job.text.begin(), job.text.end(), [](unsigned char c) { return std::isspace(c); })) return result;
    if (!Initialise(&result.error)) return result;
    result.fellBack = !SelectVoice(job.settings.language);
    // A setting of 1 means 175 words a minute and pitch 50. A rate of 1.5 gives 262.5, rounded to
    // 263; a rate of 3 gives 525 and is cut to espeakRATE_MAXIMUM. A pitch of 2.5 gives 125 and is
    // cut to 100.
    const int rate = std::clamp(int(std::lround(175.0f * job.settings.rate)), espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
    const int pitch = std::clamp(int(std::lround(50.0f * job.settings.pitch)), 0, 100);
    espeak_SetParameter(espeakRATE, rate, 0);
    espeak_SetParameter(espeakPITCH, pitch, 0);
    // Must be set before espeak_Synth, since the callback arrives during synthesis and aborts when
    // there is no current job. The raw pointer stays valid because Run holds the shared_ptr until
    // the result is delivered.
    s_current = &job;
    s_samples.clear();
    const espeak_ERROR status = espeak_Synth(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, nullptr);
    espeak_ng_Synchronize();
    s_current = nullptr;
    // A cancelled job ends with no error and no samples; whatever the callback had gathered is
    // discarded by the clear below.
    if (status != EE_OK) result.error = "espeak-ng could not synthesise the text (error " + std::to_string(int(status)) + ")";
    else if (!job.cancelled) result.pcm.samples.swap(s_samples);
    s_samples.clear();
    return result;
  }

  // Touched only by the speech thread.
  static inline Job* s_current = nullptr;
  static inline std::vector<float> s_samples;
  bool m_initialised = false;
  std::string m_initError;
  std::map<std::string, std::string> m_voices;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::shared_ptr<Job>> m_queue;
  bool m_quit = false;
  std::thread m_thread;
};

// Logs what went wrong with a result, each unknown language once per process.
void Report(const SynthesisResult& result, const std::string& language) {
  // The mutex guards the set because Synthesize reports on whichever thread called it.
  static std::mutex mutex;
  static std::set<std::string> reported;
  if (result.fellBack) {
    std::lock_guard lock(mutex);
    if (reported.insert(language).second)
      Log::Warning("no voice for language '" + language + "'; speaking English instead", "speech");
  }
  if (!result.error.empty()) Log::Error(result.error, "speech");
}

}  // namespace

// Looks only in the table, so it returns an empty string for "en-nz" even though SelectVoice would
// go on to try "en".
std::string EspeakVoiceName(const std::string& languageCode) {
  auto it = VoiceTable().find(Normalise(languageCode));
  return it == VoiceTable().end() ? std::string() : it->second;
}

// --- Pieces ---------------------------------------------------------------------------------------------------

namespace {

// Matches ASCII blanks only and ignores the locale, so no byte of a multi-byte UTF-8 character is
// taken for a blank.
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// `at` must not exceed text.size(), or the unsigned subtraction wraps round. Being equal to it is
// fine and matches nothing.
bool StartsWith(std::string_view text, size_t at, std::string_view mark) {
  return text.size() - at >= mark.size() && text.compare(at, mark.size(), mark) == 0;
}

// Length of the first of the marks found at `at`, 0 when none is.
size_t MarkAt(std::string_view text, size_t at, std::initializer_list<std::string_view> marks) {
  for (std::string_view mark : marks)
    if (StartsWith(text, at, mark)) return mark.size();
  return 0;
}

// Full stops that end a sentence with no blank after them (CJK, Devanagari).
size_t WideStopAt(std::string_view text, size_t at) {
  return MarkAt(text, at,
                {"\xE3\x80\x82", "\xEF\xBC\x81", "\xEF\xBC\x9F", "\xEF\xBD\xA1", "\xE0\xA5\xA4", "\xE0\xA5\xA5"});
}

// Closing quotes and brackets that belong to the sentence before them.
size_t CloserAt(std::string_view text, size_t at) {
  return MarkAt(text, at, {"\"", "'", ")", "]", "\xE2\x80\x9D", "\xE2\x80\x99", "\xE3\x80\x8D", "\xE3\x80\x8F",
                           "\xEF\xBC\x89", "\xC2\xBB"});
}

// Marks after which a run without blanks may be cut (commas, semicolons, colons; ASCII and wide).
size_t ClauseMarkAt(std::string_view text, size_t at) {
  return MarkAt(text, at, {",", ";", ":", "\xE3\x80\x81", "\xEF\xBC\x8C", "\xEF\xBC\x9B", "\xEF\xBC\x9A"});
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Where the sentence that has a stop at `at` ends (after the stop and its closers), or npos when the stop
// does not end one (an ASCII stop inside a word or number).
size_t SentenceEndAt(std::string_view text, size_t at) {
  // Further stops and closers are swallowed first, then the end is judged. In "Stop?!) Go" the
  // stop at 4 runs on to 7, where a blank confirms it. In "3.14" a digit follows the stop, so the
  // result is npos. One wide stop anywhere in the run is enough to end the sentence without a
  // blank.
  size_t end = std::string_view::npos;
  bool wide = false;
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c == '.' || c == '!' || c == '?') end = at + 1;
  else if (const size_t length = WideStopAt(text, at)) end = at + length, wide = true;
  if (end == std::string_view::npos) return end;
  for (;;) {
    if (end < text.size() && (text[end] == '.' || text[end] == '!' || text[end] == '?')) ++end;
    else if (const size_t length = WideStopAt(text, end)) end += length, wide = true;
    else if (const size_t closer = CloserAt(text, end)) end += closer;
    else break;
  }
  if (wide || end == text.size() || IsBlank(static_cast<unsigned char>(text[end]))) return end;
  return std::string_view::npos;
}

}  // namespace

// Returns the next piece as byte offsets [begin, end) without blanks at either edge, or {size,
// size} when only blanks remain. Callers pass the returned end as the next `from`. A piece is
// never empty otherwise, so such loops always advance. The minimum of 4 bytes leaves room for the
// longest UTF-8 character.
SpeechPiece NextSpeechPiece(std::string_view text, size_t from, size_t maxBytes) {
  maxBytes = std::max<size_t>(maxBytes, 4);
  size_t begin = std::min(from, text.size());
  while (begin < text.size() && IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
  if (begin == text.size()) return {text.size(), text.size()};
  const size_t limit = std::min(text.size(), begin + maxBytes);
  size_t end = std::string_view::npos;
  // The first newline or sentence end wins. A sentence whose closers reach past the limit is not
  // accepted, which keeps the piece within maxBytes.
  for (size_t i = begin; i < limit && end == std::string_view::npos; ++i) {
    if (text[i] == '\n') end = i;
    else if (const size_t sentence = SentenceEndAt(text, i); sentence != std::string_view::npos && sentence <= limit)
      end = sentence;
  }
  if (end == std::string_view::npos && limit == text.size()) end = limit;
  // Here limit is below text.size(), so text[limit] can be read. With a limit of 8, "one two
  // three" has its last blank at 7 and gives "one two".
  if (end == std::string_view::npos) {
    // No sentence end in reach: cut at the last blank, else after the last clause mark, else between characters.
    for (size_t k = limit; k > begin && end == std::string_view::npos; --k)
      if (IsBlank(static_cast<unsigned char>(text[k]))) end = k;
    // Clause marks are one or three bytes long, so this looks back up to three bytes from k.
    // Requiring mark == back accepts only a mark that ends exactly at k, which keeps the mark with
    // the piece before the cut.
    for (size_t k = limit; k > begin && end == std::string_view::npos; --k)
      for (size_t back = 1; back <= 3 && back <= k - begin; ++back)
        if (const size_t mark = ClauseMarkAt(text, k - back); mark == back) {
          end = k;
          break;
        }
    if (end == std::string_view::npos) {
      // Steps back to the start of a character. With three-byte characters and a limit of 8, byte
      // 8 is the last byte of the third character, so the cut moves to 6.
      end = limit;
      while (end > begin && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
      if (end == begin) end = limit;  // not UTF-8 here: any cut will do
    }
  }
  size_t last = end;
  while (last > begin && IsBlank(static_cast<unsigned char>(text[last - 1]))) --last;
  return {begin, last};
}

std::vector<std::string> SplitSpeechPieces(std::string_view text, size_t maxBytes) {
  std::vector<std::string> pieces;
  for (SpeechPiece piece = NextSpeechPiece(text, 0, maxBytes); piece.begin < text.size();
       piece = NextSpeechPiece(text, piece.end, maxBytes))
    pieces.emplace_back(text.substr(piece.begin, piece.end - piece.begin));
  return pieces;
}

// --- Synthesis ------------------------------------------------------------------------------------------------

PcmBuffer Synthesize(const std::string& text, const SpeechSettings& settings) {
  PcmBuffer pcm;
  pcm.channels = 1;
  pcm.sampleRate = kSpeechSampleRate;
  for (SpeechPiece piece = NextSpeechPiece(text, 0); piece.begin < text.size();
       piece = NextSpeechPiece(text, piece.end)) {
    auto job = std::make_shared<Job>();
    job->text = text.substr(piece.begin, piece.end - piece.begin);
    job->settings = settings;
    std::future<SynthesisResult> future = std::move(job->future);
    SpeechThread::Get().Submit(job);
    // Blocks until the speech thread has answered, so pieces are made strictly one after another.
    // On an error the samples of earlier pieces are still returned.
    SynthesisResult result = future.get();
    Report(result, settings.language);
    if (!result.error.empty()) break;
    pcm.samples.insert(pcm.samples.end(), result.pcm.samples.begin(), result.pcm.samples.end());
  }
  return pcm;
}

// --- Speaking -------------------------------------------------------------------------------------------------

TextToSpeech::TextToSpeech(Mixer& mixer) : m_mixer(mixer) {}

TextToSpeech::~TextToSpeech() { Stop(); }

void TextToSpeech::SetVolume(float volume) {
  m_volume = volume;
  if (m_voice) m_mixer.SetVolume(m_voice, volume);
}

// Replaces any current speech, whose done callback is then not called. The first piece is
// submitted at once, without waiting for it; playback begins in a later Poll.
void TextToSpeech::Speak(const std::string& text) {
  Stop();
  m_text = text;
  m_next = 0;
  m_stream = std::make_shared<AudioStream>(kSpeechSampleRate, 1);
  m_state = State::Synthesizing;
  Feed(false);
}

void TextToSpeech::Stop() {
  // Only raises the flag and doesn't wait: the speech thread finishes with the job on its own, and
  // its result is never read.
  if (m_job) m_job->cancelled = true;
  m_job.reset();
  m_jobText.clear();
  if (m_voice) m_mixer.Stop(m_voice);
  m_voice = 0;
  m_stream.reset();
  m_pieces.clear();
  std::string().swap(m_text);  // a long text's memory goes back at once
  m_next = 0;
  m_state = State::Idle;
}

// Needs a stream. Both limits must hold, so many short pieces or a few long ones can each stop
// further synthesis.
bool TextToSpeech::HasRoom() const {
  return m_stream->QueuedBlocks() < kMaxSpeechPiecesAhead && m_stream->QueuedSeconds() < kSpeechLeadSeconds;
}

// Collects the finished job, if any, and submits the next piece until the stream is full or the
// text is used up. Without `wait` it returns as soon as a job is still running; with it, each job
// is waited for, so one call can queue several pieces.
void TextToSpeech::Feed(bool wait) {
  if (!m_stream || m_stream->Finished()) return;
  for (;;) {
    if (m_job) {
      if (wait) m_job->future.wait();
      else if (m_job->future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
      SynthesisResult result = m_job->future.get();
      // Copied because resetting m_job may free the settings, and the reset is needed since a
      // future can be read only once.
      const std::string language = m_job->settings.language;
      m_job.reset();
      Report(result, language);
      if (!result.error.empty()) {
        // Synthesis gave up part way: what was made is still heard, then the speech ends as usual.
        m_stream->Finish();
        std::string().swap(m_text);
        m_next = 0;
        return;
      }
      if (!result.pcm.samples.empty()) {
        m_stream->Push(std::move(result.pcm.samples), m_jobPiece);
        m_pieces.emplace_back(m_jobPiece, std::move(m_jobText));
      }
      m_jobText.clear();
    }
    const SpeechPiece piece = NextSpeechPiece(m_text, m_next);
    // Tested before HasRoom so that the stream is marked finished as soon as the last piece is in,
    // even when the stream is full.
    if (piece.begin >= m_text.size()) {
      m_stream->Finish();
      std::string().swap(m_text);
      m_next = 0;
      return;
    }
    if (!HasRoom()) return;
    // Moves on only when the piece is really submitted; after an early return for lack of room,
    // the next call finds the same piece again.
    m_next = piece.end;
    m_job = std::make_shared<Job>();
    m_job->text = m_text.substr(piece.begin, piece.end - piece.begin);
    m_job->settings = m_settings;
    m_job->synthesizer = m_synthesizer;
    // Stop doesn't reset this counter, so piece numbers aren't reused by the next speech.
    m_jobPiece = ++m_lastPiece;
    m_jobText = m_job->text;
    SpeechThread::Get().Submit(m_job);
  }
}

void TextToSpeech::Poll() {
  if (m_state == State::Idle) return;
  Feed(m_waitInPoll);
  if (m_state == State::Synthesizing) {
    // Playback starts with the first queued block, while later pieces are still being made.
    if (m_stream->QueuedBlocks() > 0) {
      m_voice = m_mixer.PlayStream(m_stream, {.volume = m_volume});
      m_state = State::Playing;
    } else if (m_stream->Finished()) {
      m_state = State::Playing;  // nothing to hear: finishes below
    }
  }
  if (m_state == State::Playing) {
    // Forgets the texts of pieces already passed. A result of 0 means that no piece is current,
    // and then nothing is dropped.
    if (const uint64_t heard = HeardPiece())
      while (!m_pieces.empty() && m_pieces.front().first < heard) m_pieces.pop_front();
    if (!m_mixer.IsPlaying(m_voice)) {
      // Stop comes before the callback so that the callback can call Speak; in the other order,
      // the new speech would be wiped out at once.
      Stop();
      if (m_onDone) m_onDone();
    }
  }
}

double TextToSpeech::SpokenSeconds() const { return m_voice ? m_mixer.Time(m_voice) : 0.0; }

uint64_t TextToSpeech::HeardPiece() const {
  uint64_t piece = 0;
  if (m_state != State::Playing || !m_stream || !m_stream->CurrentTag(&piece)) return 0;
  return piece;
}

std::string TextToSpeech::HeardPieceText() const {
  const uint64_t heard = HeardPiece();
  for (const auto& [number, text] : m_pieces)
    if (number == heard) return text;
  return {};
}

}  // namespace veloria
