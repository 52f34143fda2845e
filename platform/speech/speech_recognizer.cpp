// The recogniser's decoding thread owns the pocketsphinx decoder: it loads the model, then takes commands
// in order (grammar, begin, audio, finish, cancel), resampling audio to the decoder's 16 kHz with
// libsamplerate. End of utterance is pocketsphinx's own voice-activity detector going from speech back to
// silence. Results go back to the main thread, which alone logs and calls callbacks.
#include "platform/speech/speech_recognizer.h"

#include <pocketsphinx.h>
#include <samplerate.h>
#include <sphinxbase/err.h>
#include <sphinxbase/jsgf.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/audio/microphone.h"
#include "platform/core/log.h"

namespace veloria {
namespace {

// The "-samprate" value given in Load and the piece size in Feed rest on this rate, so they must
// change together.
constexpr int kDecoderRate = 16000;
constexpr const char* kGrammarSearch = "grammar";
constexpr const char* kDefaultSearch = "_default";

// Accepts "en" alone or followed by a region after - or _, in either case: "EN-us" passes and
// "eng" does not. The cast is needed because tolower is undefined for negative char values.
bool HasModelFor(const std::string& code) {
  std::string lower;
  for (char c : code) lower += char(std::tolower(static_cast<unsigned char>(c)));
  return lower == "en" || lower.rfind("en-", 0) == 0 || lower.rfind("en_", 0) == 0;
}

// sphinxbase's JSGF parser echoes unparsable text to stdout and leaks on some errors, so text that is not
// JSGF at all never reaches it.
bool LooksLikeJsgf(const std::string& text) {
  // Blank text gives npos and is refused before compare is reached. Text shorter than the header
  // simply compares unequal.
  const size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string::npos && text.compare(start, 5, "#JSGF") == 0;
}

}  // namespace

// The state falls into two groups. The decoder, the resampler and the utterance fields belong to
// the worker thread and need no lock; the queues and the busy, loaded and quit flags are shared
// and are touched under m_mutex.
struct SpeechRecognizer::Worker {
  enum class CommandType { Grammar, Begin, Audio, Finish, Cancel };
  struct Command {
    CommandType type;
    // Ties audio and results to one StartListening call, so that leftovers of an earlier one can
    // be told apart. Grammar commands carry 0.
    uint64_t session = 0;
    std::string text;
    std::vector<float> audio;
    int rate = 0;
  };
  // Text and Ended both close a listening session, while Error is just logged.
  enum class ResultType { Text, Ended, Error };
  struct Result {
    ResultType type;
    uint64_t session = 0;
    std::string text;
  };

  // The thread starts inside the initialiser list, so m_thread must stay the last member: Run uses
  // the mutex, the queues and the flags at once.
  explicit Worker(std::string modelDir) : m_modelDir(std::move(modelDir)), m_thread([this] { Run(); }) {}

  // Commands still queued are dropped, but one being executed, or a model load under way, is
  // finished first, so the join can take that long.
  ~Worker() {
    {
      std::lock_guard lock(m_mutex);
      m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }

  // Commands may be sent while the model loads; they wait in the queue and run in order
  // afterwards.
  void Send(Command command) {
    {
      std::lock_guard lock(m_mutex);
      m_commands.push_back(std::move(command));
    }
    m_wake.notify_all();
  }

  std::vector<Result> TakeResults() {
    std::lock_guard lock(m_mutex);
    std::vector<Result> out(m_results.begin(), m_results.end());
    m_results.clear();
    return out;
  }

  // The busy flag covers a command that has left the queue but is still being decoded. Returns
  // false when the time runs out first.
  bool WaitForIdle(double timeoutSeconds) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                           [this] { return m_loadDone && m_commands.empty() && !m_busy; });
  }

  // Both flags are false while loading. The load time and the error text are stored before either
  // flag is set, so a reader who sees a flag set can read them without the lock.
  std::atomic<bool> ready{false};
  std::atomic<bool> failed{false};
  std::atomic<long long> loadMilliseconds{0};
  std::string loadError;  // written before `failed` is set

 private:
  void Run() {
    // Runs before the lock is taken because Load locks the same mutex at its end.
    Load();
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_quit || !m_commands.empty(); });
      // Checked before the queue, so quitting wins over waiting commands.
      if (m_quit) break;
      Command command = std::move(m_commands.front());
      m_commands.pop_front();
      m_busy = true;
      // Decoding runs unlocked; otherwise Send and TakeResults would stall the main thread for its
      // whole length.
      lock.unlock();
      std::vector<Result> results;
      // With no decoder the command is discarded, so the queue still drains and WaitForIdle can
      // succeed.
      if (m_decoder) Execute(command, results);
      lock.lock();
      // The results are stored under the same lock that clears the busy flag, so a caller back
      // from WaitForIdle finds them ready to take.
      m_results.insert(m_results.end(), results.begin(), results.end());
      m_busy = false;
      if (m_commands.empty()) m_idle.notify_all();
    }
    lock.unlock();
    if (m_decoder && m_inUtterance) ps_end_utt(m_decoder);
    if (m_decoder) ps_free(m_decoder);
    if (m_resampler) src_delete(m_resampler);
  }

  void Load() {
    const auto start = std::chrono::steady_clock::now();
    namespace fs = std::filesystem;
    const fs::path dir(m_modelDir);
    const std::string hmm = (dir / "en-us").string(), lm = (dir / "en-us.lm.bin").string(),
                      dict = (dir / "cmudict-en-us.dict").string();
    std::string error;
    // When several files are missing, the message names the last one checked.
    for (const std::string& path : {hmm, lm, dict})
      if (!fs::exists(path)) error = "missing model file " + path;
    if (error.empty()) {
      // Silences the library's own log output.
      err_set_logfp(nullptr);
      cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                     dict.c_str(), "-dither", "yes", "-samprate", "16000", nullptr);
      if (!config) error = "the model configuration was refused";
      else {
        m_decoder = ps_init(config);
        // The decoder holds its own reference to the configuration, so this one is given up
        // whether or not ps_init succeeded.
        cmd_ln_free_r(config);
        if (!m_decoder) error = "pocketsphinx could not load the model in " + m_modelDir;
        // The search made from -lm has this fixed name; ps_get_search would tell it too, but leaks.
        else if (ps_set_search(m_decoder, kDefaultSearch) != 0) error = "the language model search is missing";
      }
    }
    loadMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The outcome flag is set before m_loadDone and under the same lock, so a successful
    // WaitForIdle means that the load has been settled as ready or failed.
    std::lock_guard lock(m_mutex);
    if (error.empty()) {
      ready = true;
    } else {
      loadError = error;
      failed = true;
    }
    m_loadDone = true;
    m_idle.notify_all();
  }

  void Execute(Command& command, std::vector<Result>& results) {
    switch (command.type) {
      case CommandType::Grammar:
        // pocketsphinx refuses to switch searches during an utterance, so a running one is ended
        // first and its words are dropped. Session 0 makes its later audio ignored, while a later
        // Finish is still answered.
        if (m_inUtterance) ps_end_utt(m_decoder), m_inUtterance = false, m_session = 0;
        if (command.text.empty()) {
          ps_set_search(m_decoder, kDefaultSearch);
        } else if (!LooksLikeJsgf(command.text)) {
          ps_set_search(m_decoder, kDefaultSearch);
          // Session 0 marks an error that belongs to no listening session; Poll logs errors before
          // it compares sessions.
          results.push_back({ResultType::Error, 0, "the grammar does not start with a '#JSGF' header; using the general model"});
        } else if (!SetJsgf(command.text) || ps_set_search(m_decoder, kGrammarSearch) != 0) {
          ps_set_search(m_decoder, kDefaultSearch);
          results.push_back({ResultType::Error, 0, "the JSGF grammar was refused (a syntax error, or a word missing from the dictionary); using the general model"});
        }
        break;
      case CommandType::Begin:
        if (m_inUtterance) ps_end_utt(m_decoder);
        // If the start fails, audio for this session is ignored, but the session is still
        // recorded, so Finish reports Ended and the listener is not left waiting.
        m_inUtterance = ps_start_utt(m_decoder) == 0;
        m_session = command.session;
        m_heardSpeech = false;
        // No real rate equals 0, so the first audio that needs resampling resets the converter and
        // no sound from the previous utterance leaks in.
        m_resampleRate = 0;
        break;
      case CommandType::Audio:
        // Audio may still be queued when silence has ended the utterance or a new session has
        // begun; the check drops it.
        if (m_inUtterance && command.session == m_session) Feed(command.audio, command.rate, false, results);
        break;
      case CommandType::Finish:
        if (m_inUtterance && command.session == m_session) {
          // Empty input marked as last pushes out the samples the resampler still holds. That tail
          // can itself end the utterance, hence the second check below.
          Feed({}, m_resampleRate, true, results);
          if (m_inUtterance) EndUtterance(results);
        }
        // Sent even after EndUtterance has reported, when m_session is already 0. The extra Ended
        // is harmless: Poll folds it into the same batch or ignores it once listening has stopped.
        if (command.session == m_session || m_session == 0) results.push_back({ResultType::Ended, command.session, {}});
        break;
      // Leaves no result, because the main thread has already closed the session on its side.
      case CommandType::Cancel:
        if (m_inUtterance && command.session == m_session) {
          ps_end_utt(m_decoder);
          m_inUtterance = false;
          m_session = 0;
        }
        break;
    }
  }

  // What ps_set_jsgf_string does, without its leak of the parsed grammar (and of the rule iterator in
  // jsgf_get_public_rule): parse, take the first public rule, build the state graph, hand it over.
  bool SetJsgf(const std::string& text) {
    jsgf_t* grammar = jsgf_parse_string(text.c_str(), nullptr);
    if (!grammar) return false;
    jsgf_rule_t* rule = nullptr;
    // The iterator is freed by hand only when the loop stops early; jsgf_rule_iter_next frees it
    // on reaching the end. With no public rule the function returns false.
    for (jsgf_rule_iter_t* it = jsgf_rule_iter(grammar); it; it = jsgf_rule_iter_next(it)) {
      if (jsgf_rule_public(jsgf_rule_iter_rule(it))) {
        rule = jsgf_rule_iter_rule(it);
        jsgf_rule_iter_free(it);
        break;
      }
    }
    bool ok = false;
    if (rule) {
      const float languageWeight = float(cmd_ln_float_r(ps_get_config(m_decoder), "-lw"));
      if (fsg_model_t* fsg = jsgf_build_fsg(grammar, rule, ps_get_logmath(m_decoder), languageWeight)) {
        ok = ps_set_fsg(m_decoder, kGrammarSearch, fsg) == 0;
        // The decoder keeps its own reference to the graph, so this drops just the local one.
        fsg_model_free(fsg);
      }
    }
    // The rule belongs to the grammar, so the grammar must outlive the building of the graph.
    jsgf_grammar_free(grammar);
    return ok;
  }

  // Turns the audio into 16-bit samples at the decoder's rate and decodes them until the utterance
  // ends. `last` matters only to the resampler.
  void Feed(const std::vector<float>& audio, int rate, bool last, std::vector<Result>& results) {
    std::vector<int16_t> pcm;
    // A rate of 0 comes from Finish when nothing was resampled; the audio is then empty and
    // nothing is fed.
    if (rate == kDecoderRate || rate <= 0) {
      pcm.reserve(audio.size());
      // Clamping comes before scaling, since a sample such as 1.2 would otherwise exceed the
      // 16-bit range; here it becomes 32767.
      for (float s : audio) pcm.push_back(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));
    } else {
      Resample(audio, rate, last, pcm);
    }
    // Fed in small pieces so that the end of speech is seen where it happens.
    const size_t piece = 1600;
    // A piece is 0.1 seconds, so 4000 samples go in as 1600, 1600 and 800. Once EndUtterance
    // clears m_inUtterance the loop stops and the rest of the audio is dropped.
    for (size_t at = 0; at < pcm.size() && m_inUtterance; at += piece) {
      ps_process_raw(m_decoder, pcm.data() + at, std::min(piece, pcm.size() - at), FALSE, FALSE);
      const bool inSpeech = ps_get_in_speech(m_decoder);
      if (inSpeech) m_heardSpeech = true;
      // Silence before the first speech does not count, so the speaker may take time to begin.
      if (m_heardSpeech && !inSpeech) EndUtterance(results);
    }
  }

  void Resample(const std::vector<float>& audio, int rate, bool last, std::vector<int16_t>& out) {
    int status = 0;
    // Made on first use and kept between calls, because its filter carries samples over from one
    // piece of audio to the next. Audio already at 16 kHz never creates it.
    if (!m_resampler) m_resampler = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &status);
    if (!m_resampler) return;
    if (rate != m_resampleRate) {
      src_reset(m_resampler);
      m_resampleRate = rate;
    }
    const double ratio = double(kDecoderRate) / rate;
    // The spare 256 leave room for samples held back by earlier calls. At 32000 Hz the ratio is
    // 0.5, so 3200 samples get 1600 + 256 = 1856 places.
    std::vector<float> converted(size_t(std::ceil(double(audio.size()) * ratio)) + 256);
    SRC_DATA job{};
    job.data_in = audio.data();
    job.input_frames = long(audio.size());
    job.src_ratio = ratio;
    job.end_of_input = last ? 1 : 0;
    size_t produced = 0;
    for (;;) {
      job.data_out = converted.data() + produced;
      job.output_frames = long(converted.size() - produced);
      if (src_process(m_resampler, &job) != 0) break;
      produced += size_t(job.output_frames_gen);
      job.data_in += job.input_frames_used;
      job.input_frames -= job.input_frames_used;
      // Both conditions are needed: input may be used up while output is still coming, and a call
      // may take input without yielding any.
      if (job.output_frames_gen == 0 && job.input_frames == 0) break;
      // A full buffer would leave the next call no room for output, so it is doubled before going
      // on.
      if (produced == converted.size()) converted.resize(converted.size() * 2);
    }
    out.reserve(produced);
    for (size_t i = 0; i < produced; ++i)
      out.push_back(int16_t(std::lround(std::clamp(converted[i], -1.0f, 1.0f) * 32767.0f)));
  }

  // Reports exactly one result for the utterance: Text when words were found, otherwise Ended.
  // Setting the session to 0 makes audio still queued for it be ignored.
  void EndUtterance(std::vector<Result>& results) {
    ps_end_utt(m_decoder);
    m_inUtterance = false;
    int32 score = 0;
    const char* hypothesis = m_heardSpeech ? ps_get_hyp(m_decoder, &score) : nullptr;
    // The hypothesis string belongs to the decoder, so it is copied before the decoder is used
    // again.
    std::string text = hypothesis ? hypothesis : "";
    results.push_back({text.empty() ? ResultType::Ended : ResultType::Text, m_session, text});
    m_session = 0;
  }

  const std::string m_modelDir;
  ps_decoder_t* m_decoder = nullptr;
  SRC_STATE* m_resampler = nullptr;
  int m_resampleRate = 0;
  bool m_inUtterance = false;
  bool m_heardSpeech = false;
  // The session being decoded, or 0 when there is none.
  uint64_t m_session = 0;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<Command> m_commands;
  std::deque<Result> m_results;
  bool m_busy = false;
  bool m_loadDone = false;
  bool m_quit = false;
  std::thread m_thread;
};

SpeechRecognizer::SpeechRecognizer(Microphone& microphone) : SpeechRecognizer(microphone, Options()) {}

SpeechRecognizer::SpeechRecognizer(Microphone& microphone, Options options)
    : m_microphone(microphone), m_options(std::move(options)) {
  Log::Info("loading speech model from " + m_options.modelDir, "speech");
  // Returns at once while the model loads on the worker's thread; Poll later reports how that
  // went.
  m_worker = std::make_unique<Worker>(m_options.modelDir);
}

// StopListening sends a Cancel and hands back the microphone, so it must run while the worker
// still exists.
SpeechRecognizer::~SpeechRecognizer() {
  StopListening();
  m_worker.reset();
}

void SpeechRecognizer::SetLanguage(const std::string& code) {
  m_language = code;
  // The insert succeeds only the first time a code is seen, so each unsupported language is warned
  // about once.
  if (!HasModel() && m_reportedLanguages.insert(code).second)
    Log::Warning("no speech recognition model for language '" + code + "'; nothing will be recognised", "speech");
}

bool SpeechRecognizer::HasModel() const { return HasModelFor(m_language); }

bool SpeechRecognizer::IsModelReady() const { return m_worker->ready; }

// Returns before the grammar has been checked. A refusal arrives later as an error that Poll logs,
// and an empty string brings back the general model.
void SpeechRecognizer::SetGrammar(const std::string& jsgf) {
  m_worker->Send({Worker::CommandType::Grammar, 0, jsgf, {}, 0});
}

bool SpeechRecognizer::StartListening(const std::string& prompt) {
  StopListening();
  if (!HasModel()) return false;
  // A model that is still loading does not stop listening: the audio queues up and is decoded once
  // the load is done.
  if (m_worker->failed) {
    Log::Error("speech recognition is unavailable: " + m_worker->loadError, "speech");
    return false;
  }
  // A recording already under way belongs to someone else, so it is shared and FinishListening
  // leaves it running.
  m_ownsMicrophone = !m_microphone.IsRecording();
  if (m_ownsMicrophone && !m_microphone.Start("", false, m_options.maxSeconds, m_options.captureRate)) return false;
  // Starts from the present total, so sound recorded before this call is not recognised.
  m_consumed = m_microphone.TotalWritten();
  // A new number makes Poll discard results still on their way from an earlier session.
  m_session += 1;
  m_prompt = prompt;
  m_listening = true;
  m_finishSent = false;
  m_worker->Send({Worker::CommandType::Begin, m_session, {}, {}, 0});
  return true;
}

void SpeechRecognizer::StopListening() {
  if (!m_listening) return;
  m_worker->Send({Worker::CommandType::Cancel, m_session, {}, {}, 0});
  FinishListening(false);
}

void SpeechRecognizer::FinishListening(bool notify) {
  m_listening = false;
  m_prompt.clear();
  if (m_ownsMicrophone) m_microphone.End();
  m_ownsMicrophone = false;
  if (notify && m_onEnd) m_onEnd();
}

// The text is handed over at the next Poll through the result callback, even when nothing is
// listening.
void SpeechRecognizer::InjectResult(const std::string& text) { m_injected.push_back(text); }

// Must be called regularly: it moves microphone audio to the worker, brings results back and runs
// the callbacks on the caller's thread.
void SpeechRecognizer::Poll() {
  if (!m_readyReported && (m_worker->ready || m_worker->failed)) {
    m_readyReported = true;
    if (m_worker->ready)
      Log::Info("speech model ready in " + std::to_string(m_worker->loadMilliseconds.load()) + " ms", "speech");
    else
      Log::Error("speech model failed to load: " + m_worker->loadError, "speech");
  }

  if (m_listening && !m_finishSent) {
    const size_t written = m_microphone.TotalWritten();
    const size_t length = m_microphone.Length();
    if (written > m_consumed && length > 0) {
      // A looping buffer may have wrapped; older samples than one buffer length are gone.
      size_t from = std::max(m_consumed, written > length ? written - length : size_t(0));
      Worker::Command audio{Worker::CommandType::Audio, m_session, {}, {}, m_microphone.SampleRate()};
      audio.audio.resize(written - from);
      size_t filled = 0;
      while (from < written) {
        // Totals count on for ever while the buffer wraps, so a read may take two steps. With
        // length 48000, 47000 consumed and 50000 written, the first reads 1000 samples at offset
        // 47000 and the second 2000 at offset 0.
        const size_t offset = from % length;
        const size_t n = m_microphone.Read(offset, audio.audio.data() + filled, std::min(written - from, length - offset));
        // A read that yields nothing would otherwise repeat for ever.
        if (n == 0) break;
        filled += n;
        from += n;
      }
      audio.audio.resize(filled);
      m_consumed = written;
      m_worker->Send(std::move(audio));
    }
    // Checked after the audio was sent, so Finish queues behind the last samples. m_finishSent
    // then stops further audio and a second Finish while the result is awaited.
    if (!m_microphone.IsRecording()) {
      m_worker->Send({Worker::CommandType::Finish, m_session, {}, {}, 0});
      m_finishSent = true;
    }
  }

  std::vector<std::string> delivered;
  bool ended = false;
  for (Worker::Result& result : m_worker->TakeResults()) {
    if (result.type == Worker::ResultType::Error) {
      Log::Error(result.text, "speech");
      continue;
    }
    // Drops results of a session that was stopped or replaced in the meantime.
    if (!m_listening || result.session != m_session) continue;
    if (result.type == Worker::ResultType::Text) delivered.push_back(std::move(result.text));
    ended = true;
  }
  for (std::string& text : m_injected) delivered.push_back(std::move(text));
  if (!m_injected.empty() && m_listening) {
    // Injected text takes the place of recognition, so the decoder is told to give up the session.
    m_worker->Send({Worker::CommandType::Cancel, m_session, {}, {}, 0});
    ended = true;
  }
  m_injected.clear();
  // Listening is closed and the injected texts are cleared before the callbacks run, so a callback
  // may start listening again or inject more text without this pass undoing it.
  if (ended) FinishListening(false);
  for (const std::string& text : delivered)
    if (m_onResult) m_onResult(text);
  if (ended && m_onEnd) m_onEnd();
}

// Waits only for the worker; a Poll is still needed afterwards to deliver what it produced.
bool SpeechRecognizer::WaitForIdle(double timeoutSeconds) { return m_worker->WaitForIdle(timeoutSeconds); }

}  // namespace veloria
