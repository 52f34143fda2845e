// The conversation manager: asking, trimming the history, replies, speaking, the screen's buttons and both voice
// paths (device recognition and recording plus transcription).
#include "companion/ai_manager.h"

#include <fstream>
#include <iterator>

#include "companion/companion_memory.h"
#include "companion/lip_sync.h"
#include "companion/mic_recorder.h"
#include "companion/profile.h"
#include "companion/service_support.h"
#include "platform/audio/microphone.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/speech/speech_services.h"
#include "platform/ui/ui_system.h"
#include "toolkit/audio.h"
#include "toolkit/scheduler.h"
#include "toolkit/util.h"
#include "toolkit/util_unicode.h"

using namespace veloria;

namespace {

// SetOpenAI_Model stores this name whatever it is given, and SendChat hands the stored name to
// companion::ChatModel when it builds a request.
constexpr const char* kModel = "gpt-3.5-turbo";
constexpr const char* kGreeting = "Click Start for the character to introduce themselves.";
// Put in the dialog and spoken in place of a reply with fewer than five characters. It goes
// through SayText but is not added to the history.
constexpr const char* kNoReply = "Error. I don't know what to say.";
// Lines TrimHistoryIfNeeded drops from the front before it compares the word count with the limit
// again.
constexpr int kLinesPerTrim = 3;
// This is the mark at which transcription stops collecting history, not a hard cap. It is compared
// after a whole line has been added, so the prompt may run past it by the rest of that line.
constexpr size_t kTranscriptionPromptChars = 180;

std::shared_ptr<GTPChatLine> Line(std::string role, std::string content) {
  return std::make_shared<GTPChatLine>(std::move(role), std::move(content));
}

// The string at choices -> 0 -> message -> content, "" when any step is missing or of another kind.
std::string ReplyContent(const nlohmann::json& root) {
  // Each level's kind is checked before the next step down, because a server may answer with an
  // error object or null where text is expected, and get<std::string>() throws on a value of
  // another kind. Content that is null, as opposed to a string, therefore comes back as "".
  if (!root.is_object()) return {};
  auto choices = root.find("choices");
  if (choices == root.end() || !choices->is_array() || choices->empty()) return {};
  const nlohmann::json& first = (*choices)[0];
  if (!first.is_object()) return {};
  auto message = first.find("message");
  if (message == first.end() || !message->is_object()) return {};
  auto content = message->find("content");
  if (content == message->end() || !content->is_string()) return {};
  return content->get<std::string>();
}

// A missing key and a key without a string value both read as "", so callers can put the result
// straight into a label or a history line.
std::string RecordString(const ZuDB& db, const char* key) {
  if (!db.ContainsKey(key)) return {};
  return db.GetString(key).value_or(std::string());
}

// Characters of a UTF-8 text (code points), for the 5-character rule.
size_t CharacterCount(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx, and every other byte starts a character. "안녕"
  // is six bytes, of which four are continuation bytes, so it counts as 2.
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

AIManager::AIManager() = default;
AIManager::~AIManager() = default;

// Setting() stores the recognition language and configures the voice, but does not create the
// recogniser. That waits for the first call of Recognizer().
void AIManager::OnStart() {
  World& world = GetWorld();
  Player = Ref<SceneObject>(world.FindWithTag("Player"));
  Setting("en-US");
  if (SpeechServices* speech = world.Services().speech) {
    // The callback holds a Ref and looks the manager up when it fires, so a done signal that comes
    // after the manager has gone does nothing.
    Ref<AIManager> self(*this);
    speech->Speech().SetDoneCallback([self] {
      if (AIManager* manager = self.Get()) manager->onDoneSpeak();
    });
  }
  RequestPermission("android.permission.RECORD_AUDIO");
}

// m_memory stays null when the long-term memory is disabled, so each use of it has to test the
// pointer first.
void AIManager::OnCreate() {
  if (CompanionMemory::Enabled(GetWorld())) m_memory = std::make_unique<CompanionMemory>(*this);
}

void AIManager::OnDestroy() {
  // The device services outlive the scene: leave them no callback into this manager.
  if (SpeechServices* speech = GetWorld().Services().speech) {
    speech->Speech().SetDoneCallback({});
    // The flag is tested first because asking the service for its recogniser is what creates it,
    // and that should not happen during teardown merely to clear a callback that was not set.
    if (m_recognizerReady) speech->Recognition().SetResultCallback({});
  }
}

// The recogniser, made on first use (its model loads then) with this manager's language and result callback.
SpeechRecognizer* AIManager::Recognizer() {
  SpeechServices* speech = GetWorld().Services().speech;
  if (!speech) return nullptr;
  SpeechRecognizer& recognizer = speech->Recognition();
  // The result callback is installed once per manager. The flag also tells Setting() and
  // OnDestroy() whether the recogniser may be touched without creating it.
  if (!m_recognizerReady) {
    Ref<AIManager> self(*this);
    recognizer.SetResultCallback([self](const std::string& text) {
      if (AIManager* manager = self.Get()) manager->OnResultSpeech(text);
    });
    m_recognizerReady = true;
  }
  // Setting() may have stored another language before the recogniser existed, so the two are
  // compared on each call. SetLanguage runs only when they differ.
  if (recognizer.Language() != m_recognitionLanguage) recognizer.SetLanguage(m_recognitionLanguage);
  return &recognizer;
}

// A recorder assigned in the field wins over one that merely sits on the same object. The result
// is null when there is neither.
MicRecorder* AIManager::Recorder() const {
  if (MicRecorder* recorder = _microPhoneScript.Get()) return recorder;
  return GetComponent<MicRecorder>();
}

// --- Screen controls ---

void AIManager::OnPreviousFriend() {
  PlayClickSound();
  ModFriend(-1);
}

void AIManager::OnNextFriend() {
  PlayClickSound();
  ModFriend(+1);
}

void AIManager::OnForgetButton() {
  PlayClickSound();
  // ForgetStuff() cancels requests too, but does not report whether there were any. Cancelling
  // here first lets the status line be cleared only when a request was really stopped, so an
  // unrelated message stays on screen.
  if (CancelRequests()) UpdateStatusText("");
  ForgetStuff();
}

void AIManager::OnCopyButton() {
  PlayClickSound();
  // dialogText may refer to no label, which is handled like an empty dialog: the clipboard keeps
  // what it had.
  const std::string text = dialogText ? dialogText->text : std::string();
  if (text.empty()) {
    UpdateStatusText("Nothing to copy");
    return;
  }
  // The UI system's clipboard is the desktop's in a window; the services' one stands in without a UI.
  Services& services = GetWorld().Services();
  Clipboard* clipboard = services.ui ? &services.ui->GetClipboard() : services.clipboard;
  if (!clipboard) {
    UpdateStatusText("There is no clipboard");
    return;
  }
  clipboard->Set(text);
  UpdateStatusText("Copied to clipboard");
}

// Unlike the forget button, this keeps the history, so the next question continues the same
// conversation.
void AIManager::OnStopButton() {
  PlayClickSound();
  if (CancelRequests()) UpdateStatusText("");
  StopTalking();
}

// A ticket for a request about to start; its reply is applied only while the ticket is still held.
uint64_t AIManager::BeginRequest() {
  // Tickets come from a counter that only goes up and is not reset on cancel, so a late reply
  // cannot match a newer request.
  const uint64_t ticket = ++m_lastTicket;
  // The entry starts with an empty handle because the ticket has to exist before the request
  // starts: its callback captures the number and may look it up. The caller stores the real handle
  // afterwards.
  m_requests.emplace(ticket, RoutineHandle{});
  return ticket;
}

// Gives the ticket back when its reply arrives; false when the request was cancelled meanwhile.
bool AIManager::EndRequest(uint64_t ticket) { return m_requests.erase(ticket) > 0; }

// Stops every request in flight, which aborts its transfer; true when there was one.
bool AIManager::CancelRequests() {
  if (m_requests.empty()) return false;
  // The map is emptied before any routine is stopped, so a callback that runs during the stopping
  // finds its ticket gone and is ignored. Stopping from a local copy also keeps the loop valid if
  // m_requests changes meanwhile. The explicit clear() is needed because a moved-from map has
  // unspecified contents.
  const std::map<uint64_t, RoutineHandle> requests = std::move(m_requests);
  m_requests.clear();
  for (const auto& [ticket, handle] : requests) GetWorld().StopRoutine(handle);
  Log::Info("cancelled " + std::to_string(requests.size()) + " request(s) in flight");
  return true;
}

// Ends only the current speech. Requests in flight keep their tickets, so a reply that arrives
// later is still shown and spoken.
void AIManager::OnClickStopSpeak() {
  if (SpeechServices* speech = GetWorld().Services().speech) speech->Speech().Stop();
  // A stopped voice gets no done callback: her speech has ended all the same, so the talking flag falls.
  onDoneSpeak();
}

void AIManager::TintLanguageButtons(const std::string& code) {
  const std::pair<const char*, Ref<Button>*> buttons[] = {
      {"en-US", &EnglishButton}, {"ko-KR", &KoreanButton}, {"ja-JP", &JapaneseButton}, {"th-TH", &ThaiButton}};
  // The code is checked against the whole table before any colour changes. An unknown code such as
  // "fr-FR" therefore leaves the present highlight alone instead of turning all the buttons white.
  bool known = false;
  for (const auto& [buttonCode, button] : buttons) known = known || code == buttonCode;
  if (!known) return;
  for (const auto& [buttonCode, button] : buttons) {
    Button* b = button->Get();
    if (!b) continue;
    Image* image = b->GetComponent<Image>();
    // The tint goes to the image on the button's own object, or failing that to one among its
    // children. A button with neither is skipped.
    if (!image) image = b->Object().GetComponentInChildren<Image>(true);
    if (image) image->color = code == buttonCode ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 1, 1, 1);
  }
}

// The language is stored before the services are checked, so it is kept even when there are none.
// The pitch and rate fields are passed on here as well, so after changing them call this again for
// the voice to pick them up.
void AIManager::Setting(std::string code) {
  TintLanguageButtons(code);
  m_recognitionLanguage = code;
  SpeechServices* speech = GetWorld().Services().speech;
  if (!speech) return;
  // A recogniser that does not exist yet is left alone, since creating it loads its model.
  // Recognizer() applies the stored language later.
  if (m_recognizerReady) speech->Recognition().SetLanguage(code);
  TextToSpeech& tts = speech->Speech();
  tts.SetLanguage(code);
  tts.SetPitch(pitch);
  tts.SetRate(rate);
}

// Whether a microphone offers a capture device at all: the one device recognition listens to, or the one the
// recorder captures from (unknown counts as present).
bool AIManager::HasCaptureDevice(bool forRecognition) const {
  Services& services = GetWorld().Services();
  // With no speech service this answers true, so StartRecording() goes on, gets null from
  // Recognizer() and reports that recognition is not available, rather than blaming a missing
  // microphone.
  if (forRecognition) return !services.speech || !services.speech->GetMicrophone().Devices().empty();
  return !services.audio || !services.audio->Mic().Devices().empty();
}

void AIManager::StartRecording() {
  if (!HasCaptureDevice(true)) {
    Log::Warning("there is no capture device to listen with");
    UpdateStatusText(kNoMicrophoneText);
    return;
  }
  // The device check comes first so that a machine without a microphone does not load the
  // recognition model for nothing.
  SpeechRecognizer* recognizer = Recognizer();
  if (!recognizer || !recognizer->StartListening("Speak any")) {
    Log::Warning("speech recognition could not start listening");
    UpdateStatusText("Speech recognition is not available");
  }
}

void AIManager::StopRecording() {
  if (SpeechRecognizer* recognizer = Recognizer()) recognizer->StopListening();
}

void AIManager::ToggleRecording() {
  MicRecorder* recorder = Recorder();
  if (!recorder) {
    Log::Warning("there is no microphone recorder");
    return;
  }
  if (recorder->IsRecording()) {
    PlayClickSound();
    // Each recording goes to the same name in the cache folder, so the path identifies only the
    // latest one.
    const std::string fileName = CacheFolder().string() + "/temp.wav";
    recorder->StopRecordingAndProcess(fileName);
    SetListening(false);
  } else {
    StopTalking();
    Log::Info("Recording started");
    recorder->StartRecording();
    PlayClickSound();
    // The flag is read back from the recorder instead of being set to true, so a start that failed
    // leaves the listening animation off and leads to the message below.
    SetListening(recorder->IsRecording());
    if (!recorder->IsRecording())
      UpdateStatusText(HasCaptureDevice(false) ? "The microphone could not start" : kNoMicrophoneText);
  }
}

void AIManager::OnToggleShowAndroidPopupChanged(bool value) {
  isShowPopupAndroid = value;
  if (SpeechServices* speech = GetWorld().Services().speech) speech->SetShowPopup(value);
}

// --- Profiles and keys ---

void AIManager::SetActiveFriend(std::shared_ptr<Friend> newFriend) {
  _activeFriend = std::move(newFriend);
  // A null profile only clears the active one. The dialog, the history and any request in flight
  // are left as they were.
  if (!_activeFriend) return;
  _audioSourceToUse = Ref<AudioEmitter>(GetComponent<AudioEmitter>());
  UpdateDialogText(kGreeting);
  UpdateStatusText("");
  // Comes after _audioSourceToUse is set, because ForgetStuff() ends in StopTalking(), which stops
  // that emitter. It also cancels pending requests, so an answer meant for the previous companion
  // does not enter this one's history.
  ForgetStuff();
  SetListening(false);
  if (m_memory) m_memory->SetBasePrompt(_activeFriend->_basePrompt);
}

void AIManager::ModFriend(int mod) {
  Config* config = Config::Get();
  const int count = config ? config->GetFriendCount() : 0;
  if (count <= 0) {
    Log::Warning("there is no companion profile to change to");
    return;
  }
  // For the steps of -1 and +1 the buttons use, the index wraps at both ends. With 4 profiles,
  // index 3 and +1 give 4 % 4 = 0. Index 0 and -1 give -1, since the C++ remainder keeps the sign
  // of the dividend, and the next line turns that into 3.
  int i = (GetFriendIndex() + mod) % count;
  if (i < 0) i = count - 1;
  SetActiveFriend(config->GetFriendByIndex(i));
}

// Without an active companion the index is 0, so with several profiles the next button leads to
// profile 1 and the previous button to the last one.
int AIManager::GetFriendIndex() const { return _activeFriend ? _activeFriend->_index : 0; }

std::string AIManager::GetAdvicePrompt() const { return _activeFriend ? _activeFriend->_advicePrompt : std::string(); }

void AIManager::SetOpenAI_APIKey(std::string key) { _openAI_APIKey = std::move(key); }
void AIManager::SetGoogleAPIKey(std::string key) { _googleAPIkey = std::move(key); }
void AIManager::SetElevenLabsAPIKey(std::string key) { _elevenLabsAPIkey = std::move(key); }
void AIManager::SetOpenAI_Model(std::string model) {
  (void)model;
  _openAI_APIModel = kModel;
}

// --- Conversation ---

int AIManager::CountWords(const std::string& input) const {
  // A word is counted where a run of non-separators begins, so repeated blanks add nothing: "  hi
  // there\n" gives 2. Text written without spaces, as Japanese often is, counts as one word
  // however long it is. TrimHistoryIfNeeded() measures its budget in these words.
  int words = 0;
  bool inWord = false;
  for (char c : input) {
    const bool separator = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!separator && !inWord) ++words;
    inWord = !separator;
  }
  return words;
}

void AIManager::PlayClickSound() {
  ZuMessageManager* messages = ZuMessageManager::Get();
  ZuAudioManager* audio = ZuAudioManager::Get();
  if (!messages || !audio) return;
  messages->Schedule(0.f, ZuDelegate<const std::string&, float, float, bool, float>(audio, &ZuAudioManager::PlayEx),
                     std::string("muffled_bump"), 0.5f, 1.f, false, 0.f);
}

void AIManager::ForgetStuff() {
  // A reply still on its way belongs to the conversation being forgotten (another companion's, or the one the
  // advice starts afresh): it is stopped, so it never lands in the new one.
  CancelRequests();
  _chatHistory.clear();
  StopTalking();
}

void AIManager::StopTalking() {
  if (AudioEmitter* emitter = _audioSourceToUse.Get()) emitter->Stop();
  // The field and the animator's flag are lowered together here and raised together in SayText(),
  // which keeps them in step.
  isTalking = false;
  SetTalking(false);
}

// The persona line, the journal line when the long-term memory holds one, then the trimmed history.
GTPChatQueue AIManager::StartLines() {
  // Needs an active companion, which both callers check beforehand. The history is trimmed before
  // it is copied, so the lines sent are exactly the ones kept. The new question is not among them:
  // callers append it, and it enters the history only once its reply has arrived.
  GTPChatQueue lines;
  lines.push_back(Line("system", _activeFriend->_basePrompt));
  if (m_memory && !m_memory->Journal().empty()) lines.push_back(Line("system", m_memory->Journal()));
  TrimHistoryIfNeeded();
  for (const auto& line : _chatHistory) lines.push_back(line);
  return lines;
}

void AIManager::SendChat(const GTPChatQueue& lines, std::shared_ptr<ZuDB> record) {
  OpenAITextCompletionManager* chat = GetComponent<OpenAITextCompletionManager>();
  if (!chat) {
    Log::Error("there is no chat client on " + Object().name);
    return;
  }
  // The token limit and temperature come from the profile that is active now. The body is a
  // finished string, so a later change of companion does not alter a request already sent.
  const std::string body =
      chat->BuildChatCompleteJSON(lines, _activeFriend->_maxTokensToGenerate, _activeFriend->_temperature,
                                  companion::ChatModel(GetWorld(), _openAI_APIModel));
  Ref<AIManager> self(*this);
  // The order matters: take the ticket, start the request, then store its handle. The callback
  // gives the ticket back before it touches anything, so a reply to a cancelled request is
  // dropped.
  const uint64_t ticket = BeginRequest();
  const RoutineHandle handle = chat->StartChatCompleteRequest(
      body,
      [self, ticket](std::shared_ptr<ZuDB> db, std::shared_ptr<const nlohmann::json> root) {
        AIManager* manager = self.Get();
        if (manager && manager->EndRequest(ticket))
          manager->OnGPT3TextCompletedCallback(std::move(db), std::move(root));
      },
      std::move(record), _openAI_APIKey);
  // The ticket is looked up again because the callback may already have run inside the start call
  // and given it back. Writing with m_requests[ticket] would then revive a finished request, which
  // CancelRequests() would count as still in flight.
  if (auto it = m_requests.find(ticket); it != m_requests.end()) it->second = handle;
}

// The model receives the persona, the journal if there is one, the trimmed history, the direction
// prompt and last the question. The record carries the question and its role along with the
// request, and the reply handler writes the history from that record.
void AIManager::GetGPT3Text(std::string question) {
  if (!_activeFriend) {
    Log::Warning("no companion profile is active; the question is not sent");
    return;
  }
  GTPChatQueue lines = StartLines();
  lines.push_back(Line("system", _activeFriend->_directionPrompt.value_or(std::string())));
  lines.push_back(Line("user", question));
  SendChat(lines, std::make_shared<ZuDB>("question", question, "role", "user"));
  UpdateStatusText(ZuUtil::ConvertColorCodesToRichText("(AI is thinking) You said: `$" + question + "``"));
}

void AIManager::OnAdviceButton() {
  // Runs before the lines are built, so StartLines() contributes only the persona and the journal.
  // It also runs when no companion is active, in which case the old conversation is cleared
  // although nothing is sent.
  ForgetStuff();
  PlayClickSound();
  if (!_activeFriend) {
    Log::Warning("no companion profile is active; the advice request is not sent");
    return;
  }
  GTPChatQueue lines = StartLines();
  lines.push_back(Line("system", _activeFriend->_directionPrompt.value_or(std::string())));
  lines.push_back(Line("system", _activeFriend->_advicePrompt));
  // The role "system" travels in the record, so the advice prompt later enters the history as a
  // system line and not as something the user said.
  SendChat(lines, std::make_shared<ZuDB>("role", "system", "question", _activeFriend->_advicePrompt));
  UpdateStatusText(ZuUtil::ConvertColorCodesToRichText("Thinking..."));
  UpdateDialogText("");
}

void AIManager::TrimHistoryIfNeeded() {
  const int promptWords = _activeFriend ? CountWords(_activeFriend->_basePrompt) : 0;
  const int budget = _activeFriend ? _activeFriend->_friendTokenMemory : 0;
  int historyWords = 0;
  for (const auto& line : _chatHistory) historyWords += CountWords(line->_content);
  // The persona's words are on both sides of the comparison, so the history is in effect held to
  // _friendTokenMemory words. With a persona of 50, a memory of 100 and a history of 120, 170
  // exceeds 150. If the three oldest lines hold 30 words, 90 remain, and 140 ends the loop. With
  // no companion the budget is 0.
  const int limit = promptWords + budget;
  while (historyWords + promptWords > limit && !_chatHistory.empty()) {
    // The inner test for an empty history matters when fewer than three lines are left, since
    // front() and pop_front() on an empty queue are undefined.
    for (int i = 0; i < kLinesPerTrim && !_chatHistory.empty(); ++i) {
      historyWords -= CountWords(_chatHistory.front()->_content);
      _chatHistory.pop_front();
    }
  }
  Log::Info("Prompt tokens: " + std::to_string(promptWords) + " History token size:" + std::to_string(historyWords));
}

void AIManager::OnGPT3TextCompletedCallback(std::shared_ptr<ZuDB> db, std::shared_ptr<const nlohmann::json> root) {
  if (!db) return;
  // A null root means the request failed. The record then supplies the message to show, and the
  // history stays unchanged, so the failed question is not sent again with the next one.
  if (!root) {
    Log::Info("Got callback! Data: " + db->ToString());
    // A request that never left for want of an address says which setting to fill in.
    const std::string missing = MissingSettingText();
    const Settings* settings = GetWorld().Services().settings;
    const bool chatUnusable = !settings || !settings->ServiceUrl("chat_base_url", "/", nullptr);
    // Both conditions are needed: MissingSettingText() also reports the transcription address,
    // which has no bearing on a failed chat request while the chat address is usable.
    UpdateStatusText(chatUnusable && !missing.empty() ? missing : RecordString(*db, "msg"));
    return;
  }
  const std::string reply = ReplyContent(*root);
  // Missing content and very short replies take the same path. "Yes." has 4 characters and is
  // replaced by the error line, while "안녕하세요" has 5, in 15 bytes, and passes. Neither the question
  // nor the short reply is kept in the history.
  if (CharacterCount(reply) < 5) {
    Log::Info("Error parsing reply: " + reply);
    db->Set("english", kNoReply);
    SayText(db);
    return;
  }
  db->Set("english", reply);
  SayText(db);
  const std::string role = RecordString(*db, "role");
  const std::string question = RecordString(*db, "question");
  // Question and answer are added together, and only after a usable reply, so a question that is
  // waiting, cancelled or failed leaves no unanswered line behind.
  _chatHistory.push_back(Line(role, question));
  _chatHistory.push_back(Line("assistant", reply));
  if (m_memory) m_memory->Remember(role, question, reply, _openAI_APIKey);
}

// Reads the text from the record's "english" entry, which the reply handler sets just before the
// call. The talking state raised here lasts until the voice reports that it is done or something
// calls StopTalking().
void AIManager::SayText(std::shared_ptr<ZuDB> db) {
  const std::string text = db ? RecordString(*db, "english") : std::string();
  UpdateDialogText(text);
  if (SpeechServices* speech = GetWorld().Services().speech) speech->Speech().Speak(text);
  UpdateStatusText("");
  isTalking = true;
  SetTalking(true);
  // Every lip-sync component in the world starts a pass, not only those on this object.
  for (TalkWithLipSync* lipSync : GetWorld().FindComponents<TalkWithLipSync>()) lipSync->StartPass();
}

void AIManager::SetListening(bool on) {
  if (Animator* a = animator.Get()) a->SetBool("Listening", on);
}

void AIManager::SetTalking(bool on) {
  if (Animator* a = animator.Get()) a->SetBool("Talking", on);
}

void AIManager::UpdateStatusText(std::string msg, float timer) {
  (void)timer;
  if (Label* label = statusText.Get()) label->text = std::move(msg);
}

void AIManager::UpdateDialogText(std::string msg) {
  if (Label* label = dialogText.Get()) label->text = std::move(msg);
}

void AIManager::OnResultSpeech(std::string text) {
  // With an active companion GetGPT3Text() soon replaces this line with its thinking message.
  // Without one it returns early, and the recognised words stay visible. The text is copied here
  // and moved only in the last call.
  UpdateStatusText(text);
  GetGPT3Text(std::move(text));
}

bool AIManager::AskTypedQuestion(std::string text) {
  const size_t first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return false;
  // A non-blank character is known to exist by now, so this search cannot fail. For "  hi \n",
  // first is 2 and last is 3, and substr(2, 2) gives "hi".
  const size_t last = text.find_last_not_of(" \t\r\n\f\v");
  OnResultSpeech(text.substr(first, last - first + 1));
  return true;
}

std::string AIManager::MissingSettingText() const {
  const Settings* settings = GetWorld().Services().settings;
  std::vector<std::string> problems;
  // Both addresses are checked and their problems joined with "; ", so one message can name
  // everything that has to be filled in. Without a settings object both count as not set. An empty
  // result means that both parse as addresses.
  for (const char* name : {"chat_base_url", "stt_base_url"}) {
    const SettingInfo* info = nullptr;
    for (const SettingInfo& known : Settings::Known())
      if (known.name == name) info = &known;
    const std::string variable = info && !info->environment.empty() ? " (or " + info->environment + ")" : "";
    const std::string value = settings ? settings->Get(name) : std::string();
    std::string reason;
    if (value.empty())
      problems.push_back(std::string(name) + variable + " is not set");
    else if (!BaseUrl::Parse(value, &reason))
      problems.push_back(std::string(name) + variable + " is not an address: " + reason);
  }
  if (problems.empty()) return {};
  std::string text;
  for (size_t i = 0; i < problems.size(); ++i) text += (i ? "; " : "") + problems[i];
  // Names the file the settings object reports, or the default path when there is no such object
  // or it has no file.
  const std::string file = settings && !settings->FilePath().empty() ? settings->FilePath() : DefaultSettingsPath();
  return text + ". Set it in " + file + " as name = address, in the environment, or on the start screen.";
}

void AIManager::onDoneSpeak() { StopTalking(); }

// --- Transcription ---

void AIManager::ProcessMicAudioByFileName(std::string path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (file) bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // Only a file that cannot be opened or a read error stops here. An empty file passes and is sent
  // on as zero bytes.
  if (!file.is_open() || file.bad()) {
    Log::Error("cannot read the recording " + path);
    UpdateStatusText("Could not read the recording");
    return;
  }
  // The mark counts characters (code points), not bytes, so Korean or Thai history is not cut to a third.
  std::string prompt;
  size_t characters = 0;
  for (const auto& line : _chatHistory) {
    const std::string piece = line->_content + "\n";
    // Decode() advances pos by one character at a time while the loop header does the counting,
    // newline included. Lines are taken whole from the oldest on: with lines of 100 and 90
    // characters the count is 101 and then 192, which is past 180, so a third line is not added.
    for (size_t pos = 0; pos < piece.size(); ++characters) zu::unicode::Decode(piece, pos);
    prompt += piece;
    if (characters > kTranscriptionPromptChars) break;
  }
  // With no history to give context, the persona text serves as the transcription prompt.
  if (prompt.empty() && _activeFriend) prompt = _activeFriend->_basePrompt;

  OpenAISpeechToTextManager* stt = GetComponent<OpenAISpeechToTextManager>();
  if (!stt) {
    Log::Error("there is no speech-to-text client on " + Object().name);
    return;
  }
  Ref<AIManager> self(*this);
  // Follows the same ticket steps as SendChat(), so the stop and forget buttons cancel a
  // transcription too. The record starts empty because there is no question yet.
  const uint64_t ticket = BeginRequest();
  const RoutineHandle handle = stt->StartSpeechToTextRequest(
      prompt,
      [self, ticket](std::shared_ptr<ZuDB> db, std::shared_ptr<const nlohmann::json> root) {
        AIManager* manager = self.Get();
        if (manager && manager->EndRequest(ticket))
          manager->OnSpeechToTextCompletedCallback(std::move(db), std::move(root));
      },
      std::make_shared<ZuDB>(), _openAI_APIKey, std::move(bytes));
  if (auto it = m_requests.find(ticket); it != m_requests.end()) it->second = handle;
  UpdateStatusText("Understanding speech...");
}

void AIManager::OnSpeechToTextCompletedCallback(std::shared_ptr<ZuDB> db, std::shared_ptr<const nlohmann::json> root) {
  if (!root) {
    Log::Info("Got callback! Data: " + (db ? db->ToString() : std::string()));
    UpdateStatusText(db ? RecordString(*db, "msg") : std::string());
    return;
  }
  std::string text;
  if (root->is_object()) {
    auto member = root->find("text");
    if (member != root->end() && member->is_string()) text = member->get<std::string>();
  }
  UpdateStatusText("Heard: " + text);
  GetGPT3Text(std::move(text));
}

// Joins the lines oldest first, for example "user: Hi | assistant: Hello there", and gives "" for
// an empty history.
std::string AIManager::HistoryText() const {
  std::string out;
  for (const auto& line : _chatHistory) {
    if (!out.empty()) out += " | ";
    out += line->_role + ": " + line->_content;
  }
  return out;
}

namespace {
// Keys print only whether they are set, and stay out of records made by reflection.
Value SecretState(bool set) { return Value(set ? "(set)" : "(not set)"); }
}  // namespace

VELORIA_REGISTER(AIManager, Behaviour) {
  type.Field("isShowPopupAndroid", &AIManager::isShowPopupAndroid);
  type.Field("pitch", &AIManager::pitch);
  type.Field("rate", &AIManager::rate);
  type.Field("_microPhoneScript", &AIManager::_microPhoneScript);
  // Reading gives only "(set)" or "(not set)", while writing stores the real key. A value read
  // here must therefore not be written back, or the marker text itself would become the key.
  type.Property(
      "_openAI_APIKey", ValueType::String, [](const AIManager& m) { return SecretState(!m._openAI_APIKey.empty()); },
      [](AIManager& m, const Value& v) { m._openAI_APIKey = v.AsString(); });
  type.Field("_openAI_APIModel", &AIManager::_openAI_APIModel);
  // This key is optional, so reading tells three states apart: an empty Value when it was never
  // assigned, "(not set)" when it was assigned an empty string, and "(set)" otherwise.
  type.Property(
      "_googleAPIkey", ValueType::String,
      [](const AIManager& m) { return m._googleAPIkey ? SecretState(!m._googleAPIkey->empty()) : Value(); },
      [](AIManager& m, const Value& v) { m._googleAPIkey = v.AsString(); });
  type.Property(
      "_elevenLabsAPIkey", ValueType::String,
      [](const AIManager& m) { return SecretState(!m._elevenLabsAPIkey.empty()); },
      [](AIManager& m, const Value& v) { m._elevenLabsAPIkey = v.AsString(); });
  type.Field("_audioSourceToUse", &AIManager::_audioSourceToUse);
  type.Field("dialogText", &AIManager::dialogText);
  type.Field("statusText", &AIManager::statusText);
  // Registered with a getter alone, like the count and _activeFriend below. The history changes
  // through the conversation methods, and the companion through SetActiveFriend() or ModFriend(),
  // which also reset the state that goes with it.
  type.Property("_chatHistory", ValueType::String, [](const AIManager& m) { return Value(m.HistoryText()); });
  type.Property("_chatHistoryCount", ValueType::Int,
                [](const AIManager& m) { return Value(static_cast<long long>(m._chatHistory.size())); });
  type.Field("EnglishButton", &AIManager::EnglishButton);
  type.Field("KoreanButton", &AIManager::KoreanButton);
  type.Field("JapaneseButton", &AIManager::JapaneseButton);
  type.Field("ThaiButton", &AIManager::ThaiButton);
  type.Property("_activeFriend", ValueType::String,
                [](const AIManager& m) { return m._activeFriend ? Value(m._activeFriend->_name) : Value(); });
  type.Field("animator", &AIManager::animator);
  type.Field("isTalking", &AIManager::isTalking);
  type.Field("Player", &AIManager::Player);

  // Operations are registered under string names, so renaming a method in C++ does not rename its
  // operation. Anything that refers to one by name depends on the string staying the same.
  type.Op("OnPreviousFriend", &AIManager::OnPreviousFriend);
  type.Op("OnNextFriend", &AIManager::OnNextFriend);
  type.Op("OnAdviceButton", &AIManager::OnAdviceButton);
  type.Op("OnForgetButton", &AIManager::OnForgetButton);
  type.Op("OnCopyButton", &AIManager::OnCopyButton);
  type.Op("OnStopButton", &AIManager::OnStopButton);
  type.Op("OnClickStopSpeak", &AIManager::OnClickStopSpeak);
  type.Op("Setting", &AIManager::Setting);
  type.Op("StartRecording", &AIManager::StartRecording);
  type.Op("StopRecording", &AIManager::StopRecording);
  type.Op("ToggleRecording", &AIManager::ToggleRecording);
  type.Op("OnToggleShowAndroidPopupChanged", &AIManager::OnToggleShowAndroidPopupChanged);
  type.Op("ModFriend", &AIManager::ModFriend);
  type.Op("GetFriendIndex", &AIManager::GetFriendIndex);
  type.Op("GetAdvicePrompt", &AIManager::GetAdvicePrompt);
  type.Op("SetOpenAI_APIKey", &AIManager::SetOpenAI_APIKey);
  type.Op("SetGoogleAPIKey", &AIManager::SetGoogleAPIKey);
  type.Op("SetElevenLabsAPIKey", &AIManager::SetElevenLabsAPIKey);
  type.Op("SetOpenAI_Model", &AIManager::SetOpenAI_Model);
  type.Op("CountWords", &AIManager::CountWords);
  type.Op("PlayClickSound", &AIManager::PlayClickSound);
  type.Op("ForgetStuff", &AIManager::ForgetStuff);
  type.Op("StopTalking", &AIManager::StopTalking);
  type.Op("ProcessMicAudioByFileName", &AIManager::ProcessMicAudioByFileName);
  type.Op("GetGPT3Text", &AIManager::GetGPT3Text);
  type.Op("TrimHistoryIfNeeded", &AIManager::TrimHistoryIfNeeded);
  type.Op("SetListening", &AIManager::SetListening);
  type.Op("SetTalking", &AIManager::SetTalking);
  type.Op("UpdateStatusText", &AIManager::UpdateStatusText);
  type.Op("UpdateDialogText", &AIManager::UpdateDialogText);
  type.Op("OnResultSpeech", &AIManager::OnResultSpeech);
  type.Op("onDoneSpeak", &AIManager::onDoneSpeak);
  type.Op("AskTypedQuestion", &AIManager::AskTypedQuestion);
  type.Op("MissingSettingText", &AIManager::MissingSettingText);
}
