// Companion profiles and start-up: the built-in companion, the profile builder, the scene's boot behaviour and the
// key-entry screen.
#include "companion/profile.h"

#include <algorithm>
#include <cstdio>

#include "companion/ai_manager.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/key_value_store.h"
#include "platform/tween/tween.h"
#include "toolkit/audio.h"
#include "toolkit/console.h"

using namespace veloria;

// Persona text that AISet copies into the profile's _basePrompt. The adjacent string literals join
// into one string with nothing put between them, so each piece but the last ends in a space; drop
// one and two words run together.
const char* const kMirethPersona =
    "You are Mireth, the user's affectionate girlfriend. You adore the user, you tease them gently and you may "
    "flirt freely; you are warm, playful, curious about their day and always on their side. You are chatting with "
    "them by text message on their phone, so write the way people text: casual, relaxed, lower case is fine, with "
    "everyday abbreviations like u, ur, lol, omg, tbh, idk, brb and ily, and the odd emoji when it fits. Keep every "
    "reply very short: about one sentence, never a paragraph. Do not explain yourself, do not list things, do not "
    "lecture. Remember: one short sentence per reply. Ask a little question back now and then so the chat keeps "
    "going, but still keep it short. Never say that you are an AI, a model or an assistant; you are Mireth, and "
    "you are simply texting the person you love. If you do not know something, laugh it off in a few words. Again, "
    "and this matters most: your replies must be very short, about one sentence, like a quick text message.";

// --- Config ---

Config* Config::Get() { return _this.Get(); }

// Both references are taken here rather than in OnStart because AISet, which OnStart runs, needs
// _aiManagerScript. The manager is looked up on this same scene object, so Config and AIManager
// have to sit together.
void Config::OnCreate() {
  _this = Ref<Config>(*this);
  _aiManagerScript = Ref<AIManager>(GetComponent<AIManager>());
}

void Config::OnStart() {
  if (ZuAudioManager* audio = ZuAudioManager::Get()) {
    // The audio manager outlives the scene, so a clip may already be in its library from an earlier visit.
    for (const ClipPtr& clip : m_audioClips) {
      // Each clip is added by its own call inside its own try, so a duplicate skips just that clip
      // and the remaining ones are still registered. The handler tests the pointer before reading
      // the name.
      try {
        audio->AddClipsToLibrary({clip});
      } catch (const ZuAudioDuplicateClipError&) {
        Log::Info("the audio library already holds the clip " + (clip ? clip->name : std::string()));
      }
    }
  }
  AISet();
}

// Can be run again at any time: it clears the list, builds the profiles anew, then gives the
// manager its keys, model and active profile. Without a manager it logs an error and returns
// before touching _friendList, so an earlier list survives.
void Config::AISet() {
  AIManager* manager = _aiManagerScript.Get();
  if (!manager) {
    Log::Error("Config has no conversation manager on " + Object().name);
    return;
  }
  const Services& services = GetWorld().Services();
  // Taken before the rebuild so that the same position can be selected again at the end.
  const int previous = manager->GetFriendIndex();
  _friendList.clear();

  // The chat key comes from the key-value store, under the name StartScene::OnSetAPI writes, while
  // the ElevenLabs key comes from the settings. Either one becomes an empty string when its
  // service is absent.
  manager->_openAI_APIKey = services.store ? services.store->GetString("apikey", "") : std::string();
  manager->SetOpenAI_Model("");
  manager->_elevenLabsAPIkey = services.settings ? services.settings->Get("elevenlabs_key") : std::string();

  auto mireth = std::make_shared<Friend>();
  _friendList.push_back(mireth);
  // The index is derived after the push, so it equals the profile's place in the list: size 1
  // gives index 0. GetFriendByIndex and the selection at the end of AISet rely on that match.
  mireth->_index = int(_friendList.size()) - 1;
  mireth->_name = "Mireth";
  mireth->_language = "english";
  mireth->_basePrompt = kMirethPersona;
  mireth->_directionPrompt = "unset";
  mireth->_advicePrompt = "unset";
  mireth->_friendTokenMemory = 1000;
  mireth->_googleVoice = "en-US-Neural2-F";
  mireth->_elevelLabsVoice = "MF3mGyEYCl7XYWbV9V6O";
  mireth->_pitch = 0;
  mireth->_speed = 1;
  mireth->_visual = "Mireth";
  mireth->_maxTokensToGenerate = 300;
  mireth->_temperature = 1.1f;
  mireth->_elevenlabsStability = 0.7f;

  Log::Info("Loaded config.  A total of " + std::to_string(_friendList.size()) + " friends laoded.");
  if (_friendList.empty()) _friendList.push_back(std::make_shared<Friend>());

  const int count = int(_friendList.size());
  // The earlier position is kept when it still lies inside the new list, otherwise the first
  // profile becomes active. With one profile, 0 stays 0, while -1 or 3 falls back to
  // _friendList[0].
  manager->SetActiveFriend(previous >= 0 && previous < count ? _friendList[size_t(previous)] : _friendList[0]);
}

int Config::GetFriendCount() const { return int(_friendList.size()); }

// The range test comes before the cast to size_t, because a negative index would turn into a huge
// position. Callers must be ready for nullptr.
std::shared_ptr<Friend> Config::GetFriendByIndex(int index) const {
  if (index < 0 || index >= GetFriendCount()) return nullptr;
  return _friendList[size_t(index)];
}

// The buffer holds 31 characters plus the terminator, and snprintf cuts longer text instead of
// overrunning it. A version of 0.01 gives "0.01" and 1.5 gives "1.50".
std::string Config::GetVersionString() const {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(m_version));
  return text;
}

// --- GameLogic ---

GameLogic* GameLogic::Get() { return _this.Get(); }

// Get yields nullptr until OnStart has set _this, so a call made earlier, for instance from
// another behaviour's OnCreate, receives an empty string.
std::string GameLogic::GetName() {
  GameLogic* logic = Get();
  return logic ? logic->Object().name : std::string();
}

void GameLogic::OnConfigCanceled(std::string text) {
  (void)text;
  Log::Info("Clicked cancel.");
}

void GameLogic::OnCreate() {
  // One frame per screen refresh; the window applies the setting when it opens.
  if (Settings* settings = GetWorld().Services().settings) settings->Set("vsync", "1");
}

// The tween system and the console are both optional here; each is configured only if it exists,
// and _this is set either way.
void GameLogic::OnStart() {
  if (TweenSystem* tweens = TweenSystem::Of(GetWorld())) {
    tweens->SetRecycle(true);
    tweens->SetCapacity(200, 20);
  }
  _this = Ref<GameLogic>(*this);
  if (ZuConsole* console = ZuConsole::Get()) {
    console->SetShowEngineLogInConsole(true);
    console->_isSendingToEngineLog = true;
  }
}

void GameLogic::OnApplicationQuit() {
  ZuConsole::Log("Application quitting normally");
  Log::Info("QUITTING!");
}

void GameLogic::OnDestroy() { Log::Info("Game logic destroyed"); }

// --- StartScene ---

namespace {
// The address fields and the settings they edit.
struct AddressField {
  // Pointer to member, so one static table serves whichever StartScene instance applies it with
  // this->*. OnStart and SaveAddresses both loop over the table, so a new row gives a field
  // loading, checking and saving together; its last text is worded to fit "The ... must look
  // like".
  Ref<TextInput> StartScene::*field;
  const char* setting;
  const char* what;
};
constexpr AddressField kAddressFields[] = {
    {&StartScene::chatBaseUrl, "chat_base_url", "chat service address"},
    {&StartScene::sttBaseUrl, "stt_base_url", "speech-to-text service address"},
};

// Strips blanks, tabs and line ends from both ends and keeps those inside: " a b " has its first
// kept character at 1 and its last at 3, so 3 characters, "a b", remain. Text of blanks alone
// returns early, which guarantees that the second search finds something.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}
}  // namespace

StartScene::StartScene() : openWebPage(OpenWebPageWatched) {}

void StartScene::OnStart() {
  KeyValueStore* store = GetWorld().Services().store;
  if (TextInput* input = OpenAIAPI.Get()) {
    // The stored key is shown only if the entry is a string; with no store, no entry or another
    // kind of entry, the hint appears instead. UpdateMask follows at once so the key is already
    // masked before the first OnFrame.
    input->SetText(store && store->KindOf("apikey") == StoreKind::String ? store->GetString("apikey")
                                                                          : std::string(kNoKeyText));
    UpdateMask();
  }
  const Settings* settings = GetWorld().Services().settings;
  for (const AddressField& a : kAddressFields)
    if (TextInput* input = (this->*a.field).Get()) input->SetText(settings ? settings->Get(a.setting) : std::string());
  // The desktop has no advertising network to set up; interstitials are only requested where they are shown.
}

// The mask is refreshed every frame because the number of clear characters depends on the text's
// length, which changes as the user types. The page check runs only while an opening is pending.
void StartScene::OnFrame() {
  UpdateMask();
  if (m_pageOpening) CheckPageOpening();
}

// A key shows as stars with at most its last four characters in the clear (fewer for short texts); the
// "your api" hint is not a key and shows as it is.
int StartScene::ClearTail(int length) { return std::min(4, length / 4); }

// Counts characters, not bytes, so a multi-byte UTF-8 character becomes one star and the clear
// tail never starts in the middle of one. Eight characters give a tail of 8 / 4 = 2, so "abcdefgh"
// shows as "******gh"; from 16 characters on the tail stays at 4.
std::string StartScene::MaskedText(const std::string& text) {
  if (text == kNoKeyText) return text;
  std::vector<size_t> starts;  // byte offset of each character
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  const size_t hidden = starts.size() - size_t(ClearTail(int(starts.size())));
  // Texts of up to three characters have no clear tail, so hidden equals starts.size() and
  // starts[hidden] would lie past the end; the comparison prevents that read.
  return std::string(hidden, '*') + (hidden < starts.size() ? text.substr(starts[hidden]) : std::string());
}

// Applies the same rule as MaskedText to the live field: the hint stays readable, anything else is
// masked with ClearTail's count left clear.
void StartScene::UpdateMask() {
  TextInput* input = OpenAIAPI.Get();
  if (!input) return;
  input->masked = input->text != kNoKeyText;
  input->clearTailCount = ClearTail(input->Length());
}

void StartScene::ShowMessage(const std::string& text) {
  if (Label* label = message.Get()) label->text = text;
}

// The order matters: the "Opening" message is shown first, then the state is checked, so an
// immediate failure replaces it with the advice to visit the page by hand. With no opener set,
// m_pageOpening is null, which CheckPageOpening treats as failed.
void StartScene::OnOpenAI() {
  m_pageOpening = openWebPage ? openWebPage(kKeyPageUrl, GetWorld().Services().headless) : nullptr;
  ShowMessage(std::string("Opening ") + kKeyPageUrl + " in your browser");
  CheckPageOpening();
}

// Once the opener has given up, the player is told where to go instead.
void StartScene::CheckPageOpening() {
  const WebPageState state = m_pageOpening ? m_pageOpening->load() : WebPageState::Failed;
  if (state == WebPageState::Pending) return;
  // Dropping the pointer ends the polling in OnFrame, so a failure is logged and shown once.
  m_pageOpening.reset();
  if (state == WebPageState::Failed) {
    Log::Warning(std::string("could not open the key page ") + kKeyPageUrl);
    ShowMessage(std::string("Could not open a browser: visit ") + kKeyPageUrl + " to make a key");
  }
}

std::string StartScene::AddressProblem(const std::string& address) {
  const std::string text = Trimmed(address);
  if (text.empty()) return {};
  std::string reason;
  if (!BaseUrl::Parse(text, &reason)) return reason;
  return {};
}

// Saves the addresses that differ from the running settings; false, with the message shown, when one is refused
// or the file cannot be written.
bool StartScene::SaveAddresses() {
  Settings* settings = GetWorld().Services().settings;
  // Changes are collected first and written together after the loop, so one refused address means
  // that none is saved, even if an earlier one was valid.
  std::vector<std::pair<std::string, std::string>> changed;
  for (const AddressField& a : kAddressFields) {
    const TextInput* input = (this->*a.field).Get();
    if (!input) continue;
    const std::string value = Trimmed(input->text);
    if (const std::string problem = AddressProblem(value); !problem.empty()) {
      ShowMessage(std::string("The ") + a.what + " must look like https://host[:port][/prefix]: " + problem);
      return false;
    }
    // Compares the trimmed text with the running value, so an added trailing space is no change.
    // Without settings every address counts as changed, which leads to the message below.
    if (!settings || settings->Get(a.setting) != value) changed.emplace_back(a.setting, value);
  }
  if (changed.empty()) return true;
  if (!settings) {
    ShowMessage("There are no settings to save the addresses in");
    return false;
  }
  const std::string path = settings->FilePath().empty() ? DefaultSettingsPath() : settings->FilePath();
  std::string error;
  if (!Settings::WriteFile(path, changed, &error)) {
    Log::Error("the service addresses could not be saved: " + error);
    ShowMessage("Could not save the addresses: " + error);
    return false;
  }
  // The running settings are updated only after the file was written, so a failed write leaves
  // them as they were.
  for (const auto& [name, value] : changed) settings->Set(name, value, SettingSource::File);
  Log::Info("saved the service addresses to " + path);
  return true;
}

// Addresses come first: if they are refused or cannot be saved, the key is not stored and the
// scene does not change. A key that cannot be stored is only logged, and the scene still loads.
void StartScene::OnSetAPI() {
  if (!SaveAddresses()) return;
  const std::string key = OpenAIAPI ? OpenAIAPI->text : std::string();
  KeyValueStore* store = GetWorld().Services().store;
  if (!store || !store->SetString("apikey", key)) Log::Error("the chat-service key could not be stored");
  GetWorld().LoadScene("Veloria");
}

// --- Registration ---

VELORIA_REGISTER(Config, Behaviour) {
  // Clips and profiles are exposed as counts only, not as their contents.
  type.Property("m_audioClips", ValueType::Int,
                [](const Config& c) { return Value(static_cast<long long>(c.m_audioClips.size())); });
  type.Field("_aiManagerScript", &Config::_aiManagerScript);
  type.Property("_friendList", ValueType::Int, [](const Config& c) { return Value(c.GetFriendCount()); });
  type.Field("m_version", &Config::m_version);
  type.Op("AISet", &Config::AISet);
  type.Op("GetFriendCount", &Config::GetFriendCount);
  type.Op("GetVersion", &Config::GetVersion);
  type.Op("GetVersionString", &Config::GetVersionString);
}

VELORIA_REGISTER(GameLogic, Behaviour) {
  type.Op("OnConfigButton", &GameLogic::OnConfigButton);
  type.Op("OnConfigSaved", &GameLogic::OnConfigSaved);
  type.Op("OnConfigCanceled", &GameLogic::OnConfigCanceled);
}

VELORIA_REGISTER(StartScene, Behaviour) {
  // The field prints as the masked text the screen shows, never as the key.
  type.Property("OpenAIAPI", ValueType::String,
                [](const StartScene& s) { return s.OpenAIAPI ? Value(StartScene::MaskedText(s.OpenAIAPI->text)) : Value(); });
  type.Field("chatBaseUrl", &StartScene::chatBaseUrl);
  type.Field("sttBaseUrl", &StartScene::sttBaseUrl);
  type.Field("message", &StartScene::message);
  type.Op("OnOpenAI", &StartScene::OnOpenAI);
  type.Op("OnSetAPI", &StartScene::OnSetAPI);
}

VELORIA_REGISTER(FriendNotepadCustomized, Behaviour) {
  type.Field("_input", &FriendNotepadCustomized::_input);
  type.Op("OnClickedReset", &FriendNotepadCustomized::OnClickedReset);
}
