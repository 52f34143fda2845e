// What exists before the first question: the companion profile Friend, the profile builder Config that hands the
// active profile and the service keys to the conversation manager, the companion scene's boot behaviour GameLogic,
// the key-entry screen StartScene, and two small leftovers (ZuBuildInfo, FriendNotepadCustomized).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/core/object.h"
#include "platform/device/device.h"
#include "platform/ui/widgets.h"

class AIManager;

/// One companion profile: prompts, history budget in words, request limits and voice settings.
class Friend {
 public:
  /// The companion's name.
  std::string _name = "Unset";
  /// Language name of the companion; no request depends on it.
  std::string _language = "english";
  /// System prompt sent first in every chat request; its words are charged against the history budget.
  std::string _basePrompt = "unset";
  /// System prompt sent after the history, just before the user's line; absent on creation.
  std::optional<std::string> _directionPrompt;
  /// System prompt of the advice request.
  std::string _advicePrompt = "Tell me there has been an error";
  /// Position of the profile in Config's list.
  int _index = 0;
  /// History budget in words.
  int _friendTokenMemory = 200;
  /// Voice name for the Google speech service.
  std::string _googleVoice;
  /// Voice identifier for the ElevenLabs speech service.
  std::string _elevelLabsVoice;
  /// Speaking pitch for a cloud speech request.
  float _pitch = 0;
  /// Speaking rate for a cloud speech request.
  float _speed = 1;
  /// Name of the avatar look that goes with the profile.
  std::string _visual;
  /// max_tokens of every chat request.
  int _maxTokensToGenerate = 50;
  /// temperature of every chat request.
  float _temperature = 1.3f;
  /// Voice stability for the ElevenLabs request.
  float _elevenlabsStability = 0.7f;
};

/// The persona prompt of the built-in companion Mireth.
extern const char* const kMirethPersona;

/// Builds the list of profiles and hands keys, model and the active profile to the conversation manager.
class Config : public veloria::Behaviour {
 public:
  /// The instance, set when the behaviour is created.
  static inline veloria::Ref<Config> _this;
  /// Sound clips registered with the audio manager at scene start (among them "muffled_bump").
  std::vector<veloria::ClipPtr> m_audioClips;
  /// The conversation manager on the same object.
  veloria::Ref<AIManager> _aiManagerScript;
  /// The profiles, in index order.
  std::vector<std::shared_ptr<Friend>> _friendList;
  /// The game's version number.
  float m_version = 0.01f;

  /// The instance held in _this, or nullptr.
  static Config* Get();
  /// Rebuilds the profile list and hands keys, model and the active profile to the conversation manager.
  void AISet();
  /// Number of profiles.
  int GetFriendCount() const;
  /// The profile at a position (nullptr outside the list).
  std::shared_ptr<Friend> GetFriendByIndex(int index) const;
  /// The version number.
  float GetVersion() const { return m_version; }
  /// The version number with two decimals ("0.01").
  std::string GetVersionString() const;

  void OnCreate() override;
  void OnStart() override;
};

/// Boot behaviour of the companion scene.
class GameLogic : public veloria::Behaviour {
 public:
  /// The instance, set when its scene starts.
  static inline veloria::Ref<GameLogic> _this;

  /// The instance, or nullptr.
  static GameLogic* Get();
  /// Name of the instance's scene object ("" when there is none).
  static std::string GetName();
  /// Does nothing.
  void OnConfigButton() {}
  /// Does nothing.
  void OnConfigSaved(std::string text) { (void)text; }
  /// Writes "Clicked cancel." to the engine's log.
  void OnConfigCanceled(std::string text);

  void OnCreate() override;
  void OnStart() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;
};

/// The key-entry screen: stores the chat-service key, shows and edits the chat and speech-to-text service
/// addresses (saved to the settings file), and loads the companion scene.
class StartScene : public veloria::Behaviour {
 public:
  /// Text shown in the key field when no key is stored.
  static constexpr const char* kNoKeyText = "your api";
  /// The provider's web page where a user creates a key.
  static constexpr const char* kKeyPageUrl = "https://platform.openai.com/account/api-keys";

  /// The key field; it shows at most the last four characters of a key in the clear.
  veloria::Ref<veloria::TextInput> OpenAIAPI;
  /// The chat service's base address (the setting chat_base_url); may be absent.
  veloria::Ref<veloria::TextInput> chatBaseUrl;
  /// The speech-to-text service's base address (the setting stt_base_url); may be absent.
  veloria::Ref<veloria::TextInput> sttBaseUrl;
  /// One line that tells the player what went wrong or what happens; may be absent.
  veloria::Ref<veloria::Label> message;
  /// Opens a web page and tells later how it went (the device's browser by default); replaced by tests.
  std::function<std::shared_ptr<const std::atomic<veloria::WebPageState>>(std::string_view url, bool headless)>
      openWebPage;

  StartScene();
  /// Opens the provider's key page in the browser; the screen stays, and says so when no browser opened (at
  /// once, or in a later frame when the opener gives up).
  void OnOpenAI();
  /// Checks the addresses (empty, or an http or https base address), saves changed ones to the settings file
  /// and the running settings, stores the field's text under "apikey" and loads "Veloria". A refused address or
  /// a failed save is shown in the message line and the screen stays.
  void OnSetAPI();
  /// Why an address cannot be a service base address ("" when it can; an empty address is allowed).
  static std::string AddressProblem(const std::string& address);
  /// The text as the key field shows it: stars, with at most the last four characters in the clear.
  static std::string MaskedText(const std::string& text);

  void OnStart() override;
  void OnFrame() override;

 private:
  static int ClearTail(int length);
  void UpdateMask();
  void ShowMessage(const std::string& text);
  bool SaveAddresses();
  void CheckPageOpening();

  std::shared_ptr<const std::atomic<veloria::WebPageState>> m_pageOpening;
};

/// The build time text cut to its first 20 characters.
class ZuBuildInfo {
 public:
  /// "Tue 03/07/2023 22:47".
  static inline const std::string Timestamp = std::string("Tue 03/07/2023 22:47:16.88").substr(0, 20);
};

/// A notepad with one text field and a reset that does nothing.
class FriendNotepadCustomized : public veloria::Behaviour {
 public:
  /// The notepad's text field.
  veloria::Ref<veloria::TextInput> _input;
  /// Does nothing.
  void OnClickedReset() {}
};
