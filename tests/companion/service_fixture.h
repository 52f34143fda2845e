// A headless world for the web-service client tests: the companion test server on 127.0.0.1, settings that
// point every service at it, the HTTP system, a "GameLogic" object carrying the clients, a captured log, and a
// fresh working directory per test (the clients write their error files there).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "companion/service_clients.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/net/http_routine.h"
#include "tests/e2e/companion_server.h"

namespace companion_test {

/// What one callback call received.
struct Delivery {
  std::shared_ptr<ZuDB> db;                       ///< The record handed back.
  std::shared_ptr<const nlohmann::json> root;     ///< The parsed reply, null on failure.
  int64_t frame = -1;                             ///< Frame number at the call.
};

/// A world with the clients on "GameLogic", wired to a companion test server.
class ServiceTest : public ::testing::Test {
 public:
  void SetUp() override {
    veloria::Log::SetEchoToStderr(false);
    m_subscription = veloria::Log::Subscribe([this](const veloria::LogEntry& e) { log.push_back(e); });
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    m_folder = std::filesystem::temp_directory_path() / ("veloria-clients-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    m_previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(m_folder);

    for (const char* setting : {"chat_base_url", "stt_base_url", "elevenlabs_base_url", "google_tts_base_url"})
      settings.Set(setting, server.BaseUrl());
    world.AddSystem(&http);
    world.Services().http = &http.Client();
    world.Services().settings = &settings;
    gameLogic = &world.CreateObject("GameLogic");
    chat = &gameLogic->AddComponent<OpenAITextCompletionManager>();
    stt = &gameLogic->AddComponent<OpenAISpeechToTextManager>();
    elevenLabs = &gameLogic->AddComponent<ElevenLabsTextToSpeechManager>();
    google = &gameLogic->AddComponent<GoogleTextToSpeechManager>();
  }
  void TearDown() override {
    server.HoldReplies(false);
    std::filesystem::current_path(m_previousFolder);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    veloria::Log::Unsubscribe(m_subscription);
  }

  /// Runs one frame.
  void Step() { world.Step(1.0 / 60); }
  /// Runs frames until the condition holds or 20 s of real time pass; true if it held.
  bool StepUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  }
  /// Steps until no transfer is in flight; true if that happened in time.
  bool StepUntilTransfersDone() {
    return StepUntil([&] { return http.Client().InFlight() == 0; });
  }

  /// A JSON callback that appends what it receives to `deliveries`.
  ZuJsonCallback Collect() {
    return [this](std::shared_ptr<ZuDB> db, std::shared_ptr<const nlohmann::json> root) {
      deliveries.push_back({std::move(db), std::move(root), world.clock().frameCount});
    };
  }

  /// The whole file in the working directory, or nullopt when it does not exist.
  static std::optional<std::string> ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  /// Whether any log entry contains the text.
  bool LogContains(std::string_view text) const {
    for (const veloria::LogEntry& e : log)
      if (e.text.find(text) != std::string::npos) return true;
    return false;
  }

  // Destroyed in reverse order: the world (and its transfers) first, the server last.
  veloria::test::CompanionServer server;
  veloria::Settings settings;
  veloria::HttpSystem http;
  veloria::World world;
  veloria::SceneObject* gameLogic = nullptr;
  OpenAITextCompletionManager* chat = nullptr;
  OpenAISpeechToTextManager* stt = nullptr;
  ElevenLabsTextToSpeechManager* elevenLabs = nullptr;
  GoogleTextToSpeechManager* google = nullptr;
  std::vector<Delivery> deliveries;
  std::vector<veloria::LogEntry> log;

 private:
  veloria::LogSubscription m_subscription = 0;
  std::filesystem::path m_folder;
  std::filesystem::path m_previousFolder;
};

/// A queue of chat lines from (role, content) pairs.
inline GTPChatQueue Lines(std::initializer_list<std::pair<const char*, std::string>> lines) {
  GTPChatQueue queue;
  for (const auto& [role, content] : lines) queue.push_back(std::make_shared<GTPChatLine>(role, content));
  return queue;
}

}  // namespace companion_test
