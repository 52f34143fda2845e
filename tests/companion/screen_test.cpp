// What the companion and start screens add to the conversation: a typed question takes the road of a recognised
// spoken one, listening without a capture device says the microphone is missing, a missing service address is
// named with how to set it, and the start screen checks and saves the service addresses and says when no browser
// opened.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/audio/microphone.h"
#include "toolkit/util.h"
#include "tests/companion/companion_world.h"

using namespace companion_test;
using namespace veloria;

namespace {

// Binary mode and stream buffer iterators keep each byte, spaces and carriage returns included, so
// that line endings can be compared. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The return value tells whether a question was asked. Blank rows must leave both the server and
// the status line alone; the others go through to the reply. All rows share one world, so the
// history grows from row to row.
TEST(TypedQuestion, BlankTextAsksNothingAndTextIsAskedTrimmedLikeASpokenQuestion) {
  CompanionWorld c;
  c.server->SetChatReply("Blue, like the sea at dawn!");
  c.store->SetString("apikey", c.server->Keys().openAI);
  c.Build();
  struct Case {
    const char* typed;
    bool asked;
    const char* question;
  } cases[] = {
      {"", false, ""},
      {"   ", false, ""},
      {" \t\r\n ", false, ""},
      {"  What is your favourite colour?  ", true, "What is your favourite colour?"},
      {"hi", true, "hi"},
  };
  for (const Case& row : cases) {
    const size_t before = c.server->RequestCount();
    // A marker text: if a blank question touched the status line at all, the marker would be gone.
    c.status->text = "unchanged";
    const bool asked = c.manager->AskTypedQuestion(row.typed);
    EXPECT_EQ(asked, row.asked) << "[" << row.typed << "]";
    if (!row.asked) {
      c.Frame();
      EXPECT_EQ(c.server->RequestCount(), before) << "[" << row.typed << "]";
      EXPECT_EQ(c.status->text, "unchanged") << "[" << row.typed << "]";
      continue;
    }
    // The thinking line of a spoken question, then the reply, and the question in the history.
    EXPECT_EQ(c.status->text, ZuUtil::ConvertColorCodesToRichText("(AI is thinking) You said: `$" +
                                                                  std::string(row.question) + "``"));
    ASSERT_TRUE(c.FramesUntil([&] { return c.dialog->text == "Blue, like the sea at dawn!"; }));
    ASSERT_EQ(c.server->RequestCount(), before + 1);
    const auto messages = CompanionWorld::Messages(c.server->Requests().back());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), std::make_pair(std::string("user"), std::string(row.question)));
    // The reply is the last line of the history by now, so the question is the one before it.
    EXPECT_EQ(c.manager->_chatHistory[c.manager->_chatHistory.size() - 2]->_content, row.question);
    // Every question gets the same reply here. If the old text stayed, the wait in the next row
    // would end at once, before its own reply had come.
    c.dialog->text.clear();
  }
}

// The first row sets nothing and expects both addresses named; the second sets one, which must
// then not be mentioned; the third has a chat address with a wrong scheme, which is reported as
// not an address instead of not set.
TEST(MissingSetting, TheLineNamesEachUnusableAddressAndHowToSetIt) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> mentioned;
    std::vector<std::string> absent;
  } cases[] = {
      {{}, {"chat_base_url (or VELORIA_CHAT_BASE_URL) is not set", "stt_base_url (or VELORIA_STT_BASE_URL) is not set",
            "settings.ini", "start screen"}, {}},
      {{{"chat_base_url", "http://127.0.0.1:8080"}}, {"stt_base_url (or VELORIA_STT_BASE_URL) is not set"},
       {"chat_base_url"}},
      {{{"chat_base_url", "ftp://example.org"}, {"stt_base_url", "https://api.example.org"}},
       {"chat_base_url (or VELORIA_CHAT_BASE_URL) is not an address: the scheme must be http or https"},
       {"stt_base_url"}},
  };
  for (const Case& row : cases) {
    CompanionWorld c(false, row.settings);
    c.Build();
    const std::string line = c.manager->MissingSettingText();
    for (const std::string& m : row.mentioned) EXPECT_NE(line.find(m), std::string::npos) << line;
    for (const std::string& a : row.absent) EXPECT_EQ(line.find(a), std::string::npos) << line;
  }
  // With two well formed addresses the line is empty. Nothing is asked of either address, so no
  // server has to listen there.
  CompanionWorld both(false, {{"chat_base_url", "http://127.0.0.1:1"}, {"stt_base_url", "https://a.example/x"}});
  both.Build();
  EXPECT_EQ(both.manager->MissingSettingText(), "");
}

TEST(MissingSetting, AQuestionWithNoChatAddressShowsTheSettingLine) {
  CompanionWorld c(false);
  // The test never writes this file. Loading it gives the settings a path, which the status line
  // must then show in full.
  c.settings.LoadFile((c.folder / "settings.ini").string(), false, nullptr);
  c.Build();
  c.manager->GetGPT3Text("Hello?");
  // The wait ends when the thinking line is gone, not when a certain text appears, so the
  // comparison after it can show a wrong message.
  ASSERT_TRUE(c.FramesUntil([&] { return c.status->text.find("(AI is thinking)") == std::string::npos; }));
  EXPECT_EQ(c.status->text, c.manager->MissingSettingText());
  EXPECT_NE(c.status->text.find((c.folder / "settings.ini").string()), std::string::npos) << c.status->text;
  EXPECT_TRUE(c.manager->_chatHistory.empty());
}

// A microphone source with no capture device at all.
class NoDeviceMicrophone : public Microphone {
 public:
  // End is called here, while the overrides of this class can still be reached. Once the base
  // destructor runs, virtual calls no longer arrive at them.
  ~NoDeviceMicrophone() override { End(); }
  std::vector<std::string> Devices() const override { return {}; }

 protected:
  // Opening always fails, with a reason in error, which is written without a check and so must
  // point at a string.
  bool OpenCapture(const std::string&, int, std::string* error) override {
    *error = "no capture device";
    return false;
  }
  void CloseCapture() override {}
};

TEST(Listening, WithoutACaptureDeviceTheStatusSaysTheMicrophoneIsMissing) {
  CompanionWorld c(false);
  NoDeviceMicrophone none;
  // Only the microphone differs from the world's own speech services; the mixer is the same. The
  // services are put in place before Build, so the scene is built with them.
  SpeechServices noMic(c.audio.GetMixer(), none, true);
  c.world.Services().speech = &noMic;
  c.Build();
  c.manager->StartRecording();
  EXPECT_EQ(c.status->text, AIManager::kNoMicrophoneText);
  EXPECT_EQ(c.status->text.find("Speech recognition"), std::string::npos);
  // The local microphone and services are destroyed before the world, which was declared first.
  // The scene is therefore cleared and the world's own services are put back while both locals
  // still exist.
  c.world.Clear();
  c.world.Services().speech = &c.speech;
}

// The counterpart of the test before: with the world's usual microphone, recording must not end in
// the missing microphone text. The recording is stopped at the end so that none is left running.
TEST(Listening, WithACaptureDeviceTheMicrophoneIsNotReportedMissing) {
  CompanionWorld c(false);
  c.Build();
  c.manager->StartRecording();
  EXPECT_NE(c.status->text, AIManager::kNoMicrophoneText);
  c.manager->StopRecording();
}

// Each test calls Start itself, because the settings file has to be written and loaded before the
// screen is built from it. The component pointers are null until then, and the tests leave them
// alone once the scene has changed.
class StartScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry outlasts a single test, so the scene is registered only if it is not there yet.
    // One object is enough, as the tests look only at the scene's name.
    if (!SceneRegistry::Find("Veloria")) SceneRegistry::Register("Veloria", [](World& w) { w.CreateObject("Loaded"); });
  }
  // The key-entry screen with its address fields, reading settings from `file`.
  void Start(const std::string& fileText) {
    // With an empty text neither the file nor its folder is created, which lets a test see whether
    // saving made one.
    file = c.folder / "config" / "settings.ini";
    if (!fileText.empty()) {
      std::filesystem::create_directories(file.parent_path());
      // The temporary stream is closed at the end of the statement, so the text is in the file
      // before the settings are loaded. Binary mode keeps the line endings as given.
      std::ofstream(file, std::ios::binary) << fileText;
    }
    // Loading must succeed for an absent file too. A failure here leaves only Start, not the test
    // that called it.
    ASSERT_TRUE(c.settings.LoadFile(file.string(), false, nullptr));
    c.world.BeginBuild();
    key = &c.world.CreateObject("OpenAIAPI").AddComponent<TextInput>();
    chat = &c.world.CreateObject("ChatBaseUrl").AddComponent<TextInput>();
    stt = &c.world.CreateObject("SttBaseUrl").AddComponent<TextInput>();
    message = &c.world.CreateObject("StartMessage").AddComponent<Label>();
    screen = &c.world.CreateObject("StartScene").AddComponent<StartScene>([&](StartScene& s) {
      s.OpenAIAPI = Ref<TextInput>(key);
      s.chatBaseUrl = Ref<TextInput>(chat);
      s.sttBaseUrl = Ref<TextInput>(stt);
      s.message = Ref<Label>(message);
    });
    c.world.EndBuild();
    // One frame lets the screen start; after it the fields show the addresses that were loaded.
    c.Frame();
  }
  CompanionWorld c{false};
  std::filesystem::path file;
  TextInput* key = nullptr;
  TextInput* chat = nullptr;
  TextInput* stt = nullptr;
  Label* message = nullptr;
  StartScene* screen = nullptr;
};

TEST_F(StartScreenTest, AddressesArePrefilledAndChangedOnesSavedKeepingTheFile) {
  const std::string original =
      "# my settings\r\nchat_base_url = http://old.example:1\r\nmax_fps = 30\r\n\r\n; the end\r\n";
  Start(original);
  EXPECT_EQ(chat->text, "http://old.example:1");
  EXPECT_EQ(stt->text, "");
  chat->SetText("  http://127.0.0.1:8080  ");
  stt->SetText("https://api.example.org/prefix");
  key->SetText("sk-typed");
  screen->OnSetAPI();
  // The changed address is replaced in its own line, trimmed and with its carriage return kept.
  // The new setting goes after the last line with a plain line feed, and the comments, the blank
  // line and max_fps stay as they were.
  EXPECT_EQ(ReadAll(file),
            "# my settings\r\nchat_base_url = http://127.0.0.1:8080\r\nmax_fps = 30\r\n\r\n; the end\r\n"
            "stt_base_url = https://api.example.org/prefix\n");
  // In use at once, and the key stored as before.
  EXPECT_EQ(c.settings.Get("chat_base_url"), "http://127.0.0.1:8080");
  EXPECT_EQ(c.settings.Get("stt_base_url"), "https://api.example.org/prefix");
  EXPECT_EQ(c.store->GetString("apikey"), "sk-typed");
  // The change of scene is checked after one more frame, not straight after the button.
  c.Frame();
  EXPECT_EQ(c.world.SceneName(), "Veloria");
}

// Both address fields are empty at the start and stay so, hence there is nothing to save, yet the
// typed key is enough to go on to the next scene.
TEST_F(StartScreenTest, UnchangedAddressesWriteNoFile) {
  Start("");
  key->SetText("sk-typed");
  screen->OnSetAPI();
  EXPECT_FALSE(std::filesystem::exists(file));
  c.Frame();
  EXPECT_EQ(c.world.SceneName(), "Veloria");
}

// The rows share one screen, which works because a refused row changes nothing. In the last row
// the emptied chat field would be a valid change, but the bad second address holds it back as
// well: the two are saved together or not at all.
TEST_F(StartScreenTest, ABadAddressIsRefusedWithAMessageAndNothingIsSaved) {
  const struct {
    const char* chat;
    const char* stt;
    const char* says;
  } cases[] = {
      {"ftp://example.org", "", "The chat service address must look like https://host[:port][/prefix]: the scheme"},
      {"example.org", "", "The chat service address must look like"},
      {"", "http://host/a?b=1", "The speech-to-text service address must look like"},
  };
  Start("chat_base_url = http://kept.example\n");
  for (const auto& row : cases) {
    chat->SetText(row.chat);
    stt->SetText(row.stt);
    key->SetText("sk-not-stored");
    screen->OnSetAPI();
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the message begins with the expected text.
    EXPECT_EQ(message->text.rfind(row.says, 0), 0u) << message->text;
    EXPECT_EQ(ReadAll(file), "chat_base_url = http://kept.example\n") << row.chat;
    EXPECT_EQ(c.settings.Get("chat_base_url"), "http://kept.example");
    EXPECT_NE(c.store->KindOf("apikey"), StoreKind::String);
    c.Frame();
    EXPECT_NE(c.world.SceneName(), "Veloria");
  }
}

// The opener may still be running when the button call returns, so the message is checked twice:
// at once, and a frame after the state has changed.
TEST_F(StartScreenTest, GetAKeySaysWhenNoBrowserCouldBeOpened) {
  Start("");
  const std::string opening = std::string("Opening ") + StartScene::kKeyPageUrl + " in your browser";
  const std::string failed =
      std::string("Could not open a browser: visit ") + StartScene::kKeyPageUrl + " to make a key";
  struct Case {
    const char* what;
    WebPageState atOnce;
    WebPageState later;  // what the opener reports a frame later, when it was still running
    std::string says;
  } cases[] = {
      {"no opener could start", WebPageState::Failed, WebPageState::Failed, failed},
      {"the opener found no browser", WebPageState::Pending, WebPageState::Failed, failed},
      {"a browser took the page", WebPageState::Pending, WebPageState::Opened, opening},
      {"opened at once", WebPageState::Opened, WebPageState::Opened, opening},
  };
  for (const Case& row : cases) {
    // The state is shared between the screen and the test, so storing a new value later acts like
    // the opener reporting its result.
    auto state = std::make_shared<std::atomic<WebPageState>>(row.atOnce);
    std::string opened;
    // The function refers to locals of this row. The next row puts its own in place before the
    // button is pressed again.
    screen->openWebPage = [&](std::string_view url, bool) {
      opened = std::string(url);
      return state;
    };
    screen->OnOpenAI();
    EXPECT_EQ(opened, StartScene::kKeyPageUrl) << row.what;
    // Only a failure known at once shows the failed text here. A pending opener shows the opening
    // text: in the second row that text is replaced a frame later, in the third it stays.
    EXPECT_EQ(message->text, row.atOnce == WebPageState::Failed ? failed : opening) << row.what;
    state->store(row.later);
    c.Frame();
    EXPECT_EQ(message->text, row.says) << row.what;
  }
}

}  // namespace
