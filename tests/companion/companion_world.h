// A companion scene built by hand for tests: the "GameLogic" object with every companion component, the dialog and
// status labels, the four language buttons, Mireth with her animator and lip-sync, on a world with real HTTP (the
// companion test server on 127.0.0.1), a headless audio system and microphone, device speech, a UI system and a
// key-value store in a temporary folder. Frames are stepped by hand.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "companion/ai_manager.h"
#include "companion/lip_sync.h"
#include "companion/mic_recorder.h"
#include "companion/profile.h"
#include "companion/prompt_manager.h"
#include "companion/service_clients.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/net/http_routine.h"
#include "platform/speech/speech_services.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/ui_system.h"
#include "tests/e2e/companion_server.h"

namespace companion_test {

using namespace veloria;

/// Every log line written while it lives.
class LogLines {
 public:
  LogLines() {
    m_id = Log::Subscribe([this](const LogEntry& e) { lines.push_back(e.text); });
  }
  ~LogLines() { Log::Unsubscribe(m_id); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
  /// Whether a line equal to `text` was written.
  bool Has(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
  /// Whether any line contains `part`.
  bool Contains(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  LogSubscription m_id;
};

/// A reply of the companion test server with this status and its realistic error body.
inline test::CompanionReply Status(int status) {
  test::CompanionReply reply;
  reply.status = status;
  return reply;
}

/// A fresh folder under the system's temporary folder.
inline std::filesystem::path TempFolder(const std::string& tag) {
  static int counter = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("veloria-companion-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

/// The services of a headless run, and the companion scene's objects once Build() has run.
class CompanionWorld {
 public:
  explicit CompanionWorld(bool withServer = true, std::vector<std::pair<std::string, std::string>> settingValues = {}) {
    Log::SetEchoToStderr(false);
    folder = TempFolder("world");
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    std::string error;
    store = KeyValueStore::Open(folder / "data", &error);
    EXPECT_TRUE(store) << error;
    if (withServer) server = std::make_unique<test::CompanionServer>();
    if (server) {
      settings.Set("chat_base_url", server->BaseUrl());
      settings.Set("stt_base_url", server->BaseUrl());
    }
    for (auto& [name, value] : settingValues) settings.Set(name, value);

    world.AddSystem(&http);
    world.AddSystem(&audio);
    world.AddSystem(&animation);
    world.AddSystem(&speech);
    Services& s = world.Services();
    s.store = store.get();
    s.settings = &settings;
    s.http = &http.Client();
    s.audio = &audio;
    s.resources = &audio.Resources();
    s.animation = &animation;
    s.speech = &speech;
    s.clipboard = &clipboard;
    s.headless = true;
  }
  ~CompanionWorld() {
    world.Clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  /// Builds the scene (creation calls after every field is set) and runs the first frame (the scene starts).
  void Build() {
    world.BeginBuild();
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    dialog = &world.CreateObject("DialogText", &canvas).AddComponent<Label>();
    status = &world.CreateObject("StatusText", &canvas).AddComponent<Label>();
    const char* names[4] = {"EnglishButton", "KoreanButton", "JapaneseButton", "ThaiButton"};
    for (int k = 0; k < 4; ++k) {
      SceneObject& b = world.CreateObject(names[k], &canvas);
      languageButtons[k] = &b.AddComponent<Button>();
      languageImages[k] = &b.AddComponent<Image>();
    }

    mireth = &world.CreateObject("Mireth");
    proxy = &mireth->AddComponent<BlendShapeProxy>();
    animator = &mireth->AddComponent<Animator>();
    lipSync = &mireth->AddComponent<TalkWithLipSync>();

    logic = &world.CreateObject("GameLogic");
    logic->AddComponent<GameLogic>();
    config = &logic->AddComponent<Config>();
    manager = &logic->AddComponent<AIManager>([&](AIManager& m) {
      m.dialogText = Ref<Label>(dialog);
      m.statusText = Ref<Label>(status);
      m.EnglishButton = Ref<Button>(languageButtons[0]);
      m.KoreanButton = Ref<Button>(languageButtons[1]);
      m.JapaneseButton = Ref<Button>(languageButtons[2]);
      m.ThaiButton = Ref<Button>(languageButtons[3]);
      m.animator = Ref<Animator>(animator);
    });
    chat = &logic->AddComponent<OpenAITextCompletionManager>();
    logic->AddComponent<OpenAISpeechToTextManager>();
    recorder = &logic->AddComponent<MicRecorder>();
    manager->_microPhoneScript = Ref<MicRecorder>(recorder);
    prompts = &logic->AddComponent<GPTPromptManager>();
    emitter = &logic->AddComponent<AudioEmitter>();
    world.EndBuild();
    Frame();
  }

  /// One frame of a sixtieth of a second.
  void Frame() { world.Step(1.0 / 60); }
  /// Runs frames until the condition holds (at most `limit` of real time); true if it held.
  bool FramesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::yield();
    }
    return true;
  }
  /// Asks a question and runs frames until its reply has been handled (the status line leaves the thinking line).
  bool AskAndWait(const std::string& question) {
    const size_t before = server ? server->RequestCount() : 0;
    manager->GetGPT3Text(question);
    return FramesUntil([&] { return server && server->RequestCount() > before; }) &&
           FramesUntil([&] { return status->text.find("(AI is thinking)") == std::string::npos; });
  }
  /// The messages of a recorded chat request as (role, content) pairs.
  static std::vector<std::pair<std::string, std::string>> Messages(const test::CompanionRequest& request) {
    std::vector<std::pair<std::string, std::string>> out;
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("messages")) return out;
    for (const auto& m : body["messages"]) out.emplace_back(m["role"].get<std::string>(), m["content"].get<std::string>());
    return out;
  }

  std::filesystem::path folder;
  std::unique_ptr<KeyValueStore> store;
  std::unique_ptr<test::CompanionServer> server;
  Settings settings;
  HttpSystem http;
  MemoryClipboard clipboard;
  AudioSystem audio{true};
  AnimationSystem animation;
  SpeechServices speech{audio.GetMixer(), audio.Mic(), true};
  World world;
  UiSystem ui{world};

  SceneObject* logic = nullptr;
  SceneObject* mireth = nullptr;
  Config* config = nullptr;
  AIManager* manager = nullptr;
  OpenAITextCompletionManager* chat = nullptr;
  MicRecorder* recorder = nullptr;
  GPTPromptManager* prompts = nullptr;
  AudioEmitter* emitter = nullptr;
  Label* dialog = nullptr;
  Label* status = nullptr;
  Button* languageButtons[4] = {};
  Image* languageImages[4] = {};
  BlendShapeProxy* proxy = nullptr;
  Animator* animator = nullptr;
  TalkWithLipSync* lipSync = nullptr;
};

}  // namespace companion_test
