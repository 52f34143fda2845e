// espeak-ng keeps global state, so one process-wide thread owns it: it initialises espeak-ng in synchronous
// mode on first use and runs synthesis jobs in order. A job ends when espeak_ng_Synchronize returns (the
// synchronous mode never sends an end-of-message event); a cancelled job is cut short from the sample
// callback. Results travel back through futures; all logging stays on the caller's thread.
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

// Turns text into mono float samples on a worker thread and plays them through the mixer from the
// caller's thread. Both sides share a job: the caller fills in text and settings before Submit,
// may set the cancelled flag later, and collects the outcome from the future. TextToSpeech moves
// from Idle to Synthesizing in Speak, to Playing in Poll and back to Idle once the mixer voice has
// ended, so playback and the done callback depend on Poll being called. Synthesize goes through
// the same queue but blocks, so it also waits behind jobs queued earlier.
struct SynthesisResult {
  PcmBuffer pcm;
  bool fellBack = false;  // the language had no voice and English was used
  std::string error;
};

// The flag is atomic because the caller sets it while the speech thread reads it. The promise must
// stay declared before the future, whose initialiser takes its value from it.
struct SpeechJob {
  std::string text;
  SpeechSettings settings;
  std::atomic<bool> cancelled{false};
  std::promise<SynthesisResult> promise;
  std::future<SynthesisResult> future = promise.get_future();
};

namespace {

using Job = SpeechJob;

// Brings codes to the form of the table's keys: "zh_CN" becomes "zh-cn". The cast matters because
// tolower is undefined for negative char values.
std::string Normalise(const std::string& code) {
  std::string out;
  for (char c : code) out += c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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
  static SpeechThread& Get() {
    static SpeechThread instance;
    return instance;
  }

  // The job is shared, so a caller may drop its own pointer at once and the queue still keeps the
  // job alive.
  void Submit(std::shared_ptr<Job> job) {
    {
      std::lock_guard lock(m_mutex);
      m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
  }

 private:
  SpeechThread() : m_thread([this] { Run(); }) {}

  // Jobs still queued are worked off before the thread ends, because Run leaves its loop only when
  // the queue is empty; join waits for that.
  ~SpeechThread() {
    {
      std::lock_guard lock(m_mutex);
      m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }

  // Receives 16-bit samples in pieces during espeak_Synth and gathers them as floats, so -32768
  // becomes -1.0 and 16384 becomes 0.5. Returning 1 tells espeak-ng to abandon the text, 0 to go
  // on.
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
      // Runs outside the lock, so callers can submit during a long synthesis. A job cancelled
      // while queued still gets an empty result, since a future left without one would block its
      // waiter.
      job->promise.set_value(job->cancelled ? SynthesisResult{} : Synthesise(*job));
    }
    if (m_initialised) espeak_ng_Terminate();
  }

  // Starts espeak-ng at the first job that needs it. A failure is remembered, and later jobs get
  // the same message without another attempt.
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
    // Voices are tried in order: the table's entry, the normalised code itself, then the part
    // before the first dash. "en-NZ" is not in the table, so "en-nz" is tried and then "en".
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
      // An empty name is cached too, so a language without a voice is not probed again.
      cached = m_voices.emplace(code, chosen).first;
    }
    const bool found = !cached->second.empty();
    // Set again even on a cache hit, because the previous job may have left another voice
    // selected.
    espeak_SetVoiceByName(found ? cached->second.c_str() : "en-us");
    return found;
  }

  SynthesisResult Synthesise(Job& job) {
    SynthesisResult result;
    result.pcm.channels = 1;
    result.pcm.sampleRate = kSpeechSampleRate;
    // Empty or blank text gives an empty result with no error, and does not start espeak-ng.
    if (std::all_of(job.text.begin(), job.text.end(), [](unsigned char c) { return std::isspace(c); })) return result;
    if (!Initialise(&result.error)) return result;
    result.fellBack = !SelectVoice(job.settings.language);
    // Factors scale the defaults of 175 words a minute and pitch 50, then are clamped. A rate of 2
    // gives 350, while 3 gives 525 and is cut to the library's maximum; a pitch of 1.5 gives 75.
    const int rate = std::clamp(int(std::lround(175.0f * job.settings.rate)), espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
    const int pitch = std::clamp(int(std::lround(50.0f * job.settings.pitch)), 0, 100);
    espeak_SetParameter(espeakRATE, rate, 0);
    espeak_SetParameter(espeakPITCH, pitch, 0);
    s_current = &job;
    s_samples.clear();
    // The size passed includes the terminating zero.
    const espeak_ERROR status = espeak_Synth(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, nullptr);
    espeak_ng_Synchronize();
    // Cleared only after Synchronize has returned, since OnSamples needs the job until then.
    s_current = nullptr;
    // A cancelled job hands back no samples, so a half-spoken text is not mistaken for a whole
    // one.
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
  // Declared last so that the mutex, condition and queue exist before Run starts using them.
  std::thread m_thread;
};

// Logs what went wrong with a result, each unknown language once per process.
void Report(const SynthesisResult& result, const std::string& language) {
  // The lock guards the set because Synthesize may be called from several threads.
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

// Looks only in the table, without the further attempts SelectVoice makes: "en-NZ" gives an empty
// name here even if synthesis finds a voice for it.
std::string EspeakVoiceName(const std::string& languageCode) {
  auto it = VoiceTable().find(Normalise(languageCode));
  return it == VoiceTable().end() ? std::string() : it->second;
}

PcmBuffer Synthesize(const std::string& text, const SpeechSettings& settings) {
  auto job = std::make_shared<Job>();
  job->text = text;
  job->settings = settings;
  std::future<SynthesisResult> future = std::move(job->future);
  SpeechThread::Get().Submit(job);
  SynthesisResult result = future.get();
  Report(result, settings.language);
  // A member of a local is not moved implicitly, so without std::move the samples would be copied.
  return std::move(result.pcm);
}

TextToSpeech::TextToSpeech(Mixer& mixer) : m_mixer(mixer) {}

TextToSpeech::~TextToSpeech() { Stop(); }

void TextToSpeech::SetVolume(float volume) {
  m_volume = volume;
  if (m_voice) m_mixer.SetVolume(m_voice, volume);
}

// Each call makes a new job with a copy of the settings, so cancelling the old one cannot touch
// the new one and later setter calls do not change speech already requested.
void TextToSpeech::Speak(const std::string& text) {
  Stop();
  m_job = std::make_shared<Job>();
  m_job->text = text;
  m_job->settings = m_settings;
  m_state = State::Synthesizing;
  SpeechThread::Get().Submit(m_job);
}

// Does not wait for the speech thread: the flag makes it give up at its next sample callback, and
// dropping the job here means Poll cannot pick up its result.
void TextToSpeech::Stop() {
  if (m_job) m_job->cancelled = true;
  m_job.reset();
  if (m_voice) m_mixer.Stop(m_voice);
  m_voice = 0;
  m_clip.reset();
  m_state = State::Idle;
}

void TextToSpeech::Poll() {
  if (m_state == State::Synthesizing && m_job && m_waitInPoll) m_job->future.wait();
  if (m_state == State::Synthesizing && m_job &&
      m_job->future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    // A future can be read only once, so the job is dropped right after its language has been used
    // for the report.
    SynthesisResult result = m_job->future.get();
    Report(result, m_job->settings.language);
    m_job.reset();
    if (!result.pcm.samples.empty()) {
      m_clip = AudioClip::Make("speech", std::move(result.pcm));
      m_voice = m_mixer.Play(m_clip, {.volume = m_volume});
      m_state = State::Playing;
      return;
    }
    m_state = State::Playing;  // nothing to play: finishes below
  }
  // Also reached in the same call when synthesis gave no samples, so blank or failed text still
  // ends with the done callback.
  if (m_state == State::Playing && !m_mixer.IsPlaying(m_voice)) {
    m_state = State::Idle;
    m_voice = 0;
    m_clip.reset();
    // Called last, with the state already Idle, so the callback may call Speak without its new job
    // being overwritten here.
    if (m_onDone) m_onDone();
  }
}

}  // namespace veloria
