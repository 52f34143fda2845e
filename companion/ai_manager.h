// The companion's conversation manager: owns the active profile and the chat history, turns a question into a
// chat request, shows the reply in the dialog line, has the device speak it and raises the avatar's talking flag,
// and answers the screen's buttons (listen, record, advice, forget, copy, stop, profiles, languages).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "companion/service_clients.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/object.h"
#include "platform/ui/widgets.h"
#include "toolkit/record.h"

namespace veloria {
class SpeechRecognizer;
}

class Friend;
class MicRecorder;
class CompanionMemory;

/// The conversation manager on the "GameLogic" object.
class AIManager : public veloria::Behaviour {
 public:
  /// Whether the device's speech recognition shows its listening pop-up.
  bool isShowPopupAndroid = true;
  /// Speaking pitch of the device's text-to-speech.
  float pitch = 1;
  /// Speaking rate of the device's text-to-speech.
  float rate = 1;
  /// The microphone recorder (the one on this object when not set).
  veloria::Ref<MicRecorder> _microPhoneScript;
  /// Key of the chat and speech-to-text services (never logged or shown).
  std::string _openAI_APIKey;
  /// Chat model name.
  std::string _openAI_APIModel;
  /// Key of the Google speech service; absent until SetGoogleAPIKey.
  std::optional<std::string> _googleAPIkey;
  /// Key of the ElevenLabs speech service.
  std::string _elevenLabsAPIkey;
  /// The audio emitter on this object, taken when a profile becomes active; StopTalking stops it.
  veloria::Ref<veloria::AudioEmitter> _audioSourceToUse;
  /// The companion's line.
  veloria::Ref<veloria::Label> dialogText;
  /// One status line under the dialog.
  veloria::Ref<veloria::Label> statusText;
  /// The conversation so far, oldest first.
  GTPChatQueue _chatHistory;
  /// Language selectors; the image of the selected one is tinted green.
  veloria::Ref<veloria::Button> EnglishButton;
  veloria::Ref<veloria::Button> KoreanButton;
  veloria::Ref<veloria::Button> JapaneseButton;
  veloria::Ref<veloria::Button> ThaiButton;
  /// The active profile.
  std::shared_ptr<Friend> _activeFriend;
  /// The avatar's state machine with the bools "Listening" and "Talking"; may be absent.
  veloria::Ref<veloria::Animator> animator;
  /// True from the moment a reply is handed to speech until talking stops.
  bool isTalking = false;
  /// The object tagged "Player", looked up at scene start.
  veloria::Ref<veloria::SceneObject> Player;

  AIManager();
  ~AIManager() override;

  // --- Screen controls ---
  /// Click sound, then the previous profile.
  void OnPreviousFriend();
  /// Click sound, then the next profile.
  void OnNextFriend();
  /// Clears the conversation and asks the advice request.
  void OnAdviceButton();
  /// Click sound, cancels the requests in flight (their answers are dropped), then ForgetStuff.
  void OnForgetButton();
  /// Click sound; copies the dialog text to the clipboard.
  void OnCopyButton();
  /// Click sound, cancels the requests in flight (their answers are dropped), then StopTalking.
  void OnStopButton();
  /// Tells the device's text-to-speech to stop speaking; nothing else.
  void OnClickStopSpeak();
  /// Selects the speech language ("en-US", "ko-KR", "ja-JP", "th-TH" tint their buttons).
  void Setting(std::string code);
  /// Starts the device's speech recognition with the prompt "Speak any".
  void StartRecording();
  /// Stops the device's speech recognition.
  void StopRecording();
  /// Starts or stops the microphone recording.
  void ToggleRecording();
  /// Sets isShowPopupAndroid and the recognition pop-up flag.
  void OnToggleShowAndroidPopupChanged(bool value);

  // --- Profiles and keys ---
  /// Makes a profile active and clears the conversation; an absent profile only clears _activeFriend.
  void SetActiveFriend(std::shared_ptr<Friend> newFriend);
  /// Steps through the profiles by mod, wrapping around.
  void ModFriend(int mod);
  /// The active profile's _index, 0 when none.
  int GetFriendIndex() const;
  /// The active profile's _advicePrompt ("" when none).
  std::string GetAdvicePrompt() const;
  /// Stores the chat key.
  void SetOpenAI_APIKey(std::string key);
  /// Stores the Google key.
  void SetGoogleAPIKey(std::string key);
  /// Stores the ElevenLabs key.
  void SetElevenLabsAPIKey(std::string key);
  /// Sets the chat model to "gpt-3.5-turbo", whatever the argument.
  void SetOpenAI_Model(std::string model);

  // --- Conversation ---
  /// Words in a text: pieces split at blank, tab, line feed and carriage return.
  int CountWords(const std::string& input) const;
  /// Plays "muffled_bump" in the next frame.
  void PlayClickSound();
  /// Empties the history and stops talking.
  void ForgetStuff();
  /// Stops the own audio emitter and lowers the talking flag (the device voice goes on).
  void StopTalking();
  /// Sends a recording to the speech-to-text service; the transcription is asked.
  void ProcessMicAudioByFileName(std::string path);
  /// Asks a question: persona, trimmed history, direction prompt and the question go to the chat service.
  void GetGPT3Text(std::string question);
  /// Handles a chat reply (root absent: the request failed).
  void OnGPT3TextCompletedCallback(std::shared_ptr<ZuDB> db, std::shared_ptr<const nlohmann::json> root);
  /// Shows, speaks and animates the record's "english".
  void SayText(std::shared_ptr<ZuDB> db);
  /// Removes the oldest lines, three a pass, while the history holds more words than the budget.
  void TrimHistoryIfNeeded();
  /// Sets the animator's bool "Listening".
  void SetListening(bool on);
  /// Sets the animator's bool "Talking".
  void SetTalking(bool on);
  /// Sets the status line; timer is ignored.
  void UpdateStatusText(std::string msg, float timer = 0);
  /// Sets the dialog line.
  void UpdateDialogText(std::string msg);
  /// Device recognition result: shown, then asked.
  void OnResultSpeech(std::string text);
  /// A question typed on the screen: asked as a recognised spoken one, without the blanks around it; text that
  /// is empty or only blanks is not asked. Returns whether it was asked.
  bool AskTypedQuestion(std::string text);
  /// The line that says which service address setting is missing or malformed and how to set it ("" when the
  /// chat and speech-to-text addresses are both usable).
  std::string MissingSettingText() const;
  /// Shown when there is no capture device.
  static constexpr const char* kNoMicrophoneText = "No microphone found \u2014 type your question below";
  /// Device text-to-speech finished: talking stops.
  void onDoneSpeak();
  /// Handles a transcription reply (root absent: the request failed).
  void OnSpeechToTextCompletedCallback(std::shared_ptr<ZuDB> db, std::shared_ptr<const nlohmann::json> root);

  /// The history as "role: content" lines joined by " | " (for scripts and logs).
  std::string HistoryText() const;
  /// Chat and transcription requests sent and neither answered nor cancelled.
  size_t RequestsInFlight() const { return m_requests.size(); }
  /// The long-term memory, present when the setting companion_memory is on.
  CompanionMemory* Memory() const { return m_memory.get(); }

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  GTPChatQueue StartLines();
  void SendChat(const GTPChatQueue& lines, std::shared_ptr<ZuDB> record);
  veloria::SpeechRecognizer* Recognizer();
  MicRecorder* Recorder() const;
  bool HasCaptureDevice(bool forRecognition) const;
  void TintLanguageButtons(const std::string& code);
  uint64_t BeginRequest();
  bool EndRequest(uint64_t ticket);
  bool CancelRequests();

  std::string m_recognitionLanguage = "en-US";
  bool m_recognizerReady = false;
  std::unique_ptr<CompanionMemory> m_memory;
  // Chat and transcription requests in flight, by ticket; a reply whose ticket is gone was cancelled.
  std::map<uint64_t, veloria::RoutineHandle> m_requests;
  uint64_t m_lastTicket = 0;
};
