// Profiles and start-up: the built-in companion, Config's hand-over to the conversation manager, the version text,
// the build stamp, and the key-entry screen (what it shows, what it stores, the masked key).
#include <gtest/gtest.h>

#include "tests/companion/companion_world.h"

using namespace companion_test;
using namespace veloria;

namespace {

TEST(Friend, CreationDefaultsHaveNoDirectionPrompt) {
  const Friend fresh;
  EXPECT_EQ(fresh._name, "Unset");
  // An absent direction prompt is a state of its own: the built-in companion holds the text
  // "unset" there, so the field is tested as an optional and not compared with a string.
  EXPECT_FALSE(fresh._directionPrompt.has_value());
  EXPECT_EQ(fresh._advicePrompt, "Tell me there has been an error");
  EXPECT_EQ(fresh._friendTokenMemory, 200);
  EXPECT_EQ(fresh._maxTokensToGenerate, 50);
  EXPECT_FLOAT_EQ(fresh._temperature, 1.3f);
}

// Text and length are pinned separately: 3 characters for the day, a blank, 10 for the date, a
// blank and 5 for the time make 20.
TEST(ZuBuildInfo, TimestampIsTheFirstTwentyCharacters) {
  EXPECT_EQ(ZuBuildInfo::Timestamp, "Tue 03/07/2023 22:47");
  EXPECT_EQ(ZuBuildInfo::Timestamp.size(), 20u);
}

TEST(Config, AISetHandsTheBuiltInCompanionKeysAndModelToTheManager) {
  CompanionWorld c(false, {{"elevenlabs_key", "eleven-secret"}});
  c.store->SetString("apikey", "sk-stored-key");
  // The log has to be captured before Build, because the load message and the two key checks
  // further down concern lines written while the world is built.
  LogLines log;
  c.Build();

  EXPECT_EQ(c.config->GetFriendCount(), 1);
  EXPECT_TRUE(log.Has("Loaded config.  A total of 1 friends laoded."));
  ASSERT_TRUE(c.manager->_activeFriend);
  const Friend& mireth = *c.manager->_activeFriend;
  // This compares pointers: the manager must work on the very profile object that Config holds,
  // not on an equal copy.
  EXPECT_EQ(c.config->GetFriendByIndex(0), c.manager->_activeFriend);
  EXPECT_EQ(mireth._name, "Mireth");
  EXPECT_EQ(mireth._index, 0);
  EXPECT_EQ(mireth._directionPrompt, std::optional<std::string>("unset"));
  EXPECT_EQ(mireth._friendTokenMemory, 1000);
  EXPECT_EQ(mireth._maxTokensToGenerate, 300);
  EXPECT_FLOAT_EQ(mireth._temperature, 1.1f);
  EXPECT_EQ(mireth._elevelLabsVoice, "MF3mGyEYCl7XYWbV9V6O");
  // Only a lower bound is set, so the persona text can be reworded freely as long as it stays
  // above 700 bytes.
  EXPECT_GT(mireth._basePrompt.size(), 700u);
  EXPECT_EQ(c.manager->_openAI_APIModel, "gpt-3.5-turbo");
  EXPECT_EQ(c.manager->_openAI_APIKey, "sk-stored-key");
  EXPECT_EQ(c.manager->_elevenLabsAPIkey, "eleven-secret");
  EXPECT_EQ(c.dialog->text, "Click Start for the character to introduce themselves.");
  EXPECT_EQ(c.config->GetVersionString(), "0.01");
  EXPECT_FALSE(log.Contains("sk-stored-key"));
  EXPECT_FALSE(log.Contains("eleven-secret"));

  // Run again: a fresh profile object at the same position, and the conversation cleared.
  const auto before = c.manager->_activeFriend;
  // The history needs a line in it here, or the emptiness check below could pass without AISet
  // clearing anything.
  c.manager->_chatHistory.push_back(std::make_shared<GTPChatLine>("user", "hi"));
  c.config->AISet();
  EXPECT_NE(c.manager->_activeFriend, before);
  EXPECT_EQ(c.manager->GetFriendIndex(), 0);
  EXPECT_TRUE(c.manager->_chatHistory.empty());
}

TEST(Config, WithNoStoredKeyTheManagerKeyIsEmptyAndTheModelIsForced) {
  CompanionWorld c(false);
  c.Build();
  EXPECT_EQ(c.manager->_openAI_APIKey, "");
  // The model is forced whatever the argument.
  c.manager->SetOpenAI_Model("gpt-4");
  EXPECT_EQ(c.manager->_openAI_APIModel, "gpt-3.5-turbo");
}

// Start is kept apart from SetUp so that a test can first put a key into the store; the screen
// fills its field from the store when it starts. The two raw pointers refer to components living
// in the world of `c`.
class StartSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry outlasts a single test, so the scene is registered only if the name is still
    // free. Its one object, "Loaded", lets a test see that the scene was really built.
    if (!SceneRegistry::Find("Veloria")) SceneRegistry::Register("Veloria", [](World& w) { w.CreateObject("Loaded"); });
  }
  // Builds the key-entry screen and starts it.
  void Start() {
    c.world.BeginBuild();
    // The field comes before the screen because the screen's initialiser below already needs a
    // valid pointer to it.
    input = &c.world.CreateObject("OpenAIAPI").AddComponent<TextInput>();
    screen = &c.world.CreateObject("StartScene").AddComponent<StartScene>(
        [&](StartScene& s) { s.OpenAIAPI = Ref<TextInput>(input); });
    c.world.EndBuild();
    c.Frame();
  }
  CompanionWorld c{false};
  TextInput* input = nullptr;
  StartScene* screen = nullptr;
};

TEST_F(StartSceneTest, AnEmptyStoreShowsTheHintAndAnEmptyFieldIsStoredAsItIs) {
  Start();
  EXPECT_EQ(input->text, "your api");
  EXPECT_EQ(input->DisplayedText(), "your api");
  input->SetText("");
  screen->OnSetAPI();
  // The kind is checked as well as the text, so that an empty string that was stored is told apart
  // from an entry that was never written.
  EXPECT_EQ(c.store->KindOf("apikey"), StoreKind::String);
  EXPECT_EQ(c.store->GetString("apikey"), "");
  // OnSetAPI is followed by one more frame before the scene is checked, so the change of scene
  // need not happen inside the call.
  c.Frame();
  EXPECT_EQ(c.world.SceneName(), "Veloria");
  EXPECT_TRUE(c.world.Find("Loaded"));
}

TEST_F(StartSceneTest, AStoredKeyShowsMaskedAndIsStoredUnchanged) {
  const std::string key = "sk-proj-0123456789abcdefghijklmnopqrstuvwxyzABCDwxyz";
  c.store->SetString("apikey", key);
  Start();
  EXPECT_EQ(input->text, key);
  // The key has 52 characters, so 48 asterisks and the last four are shown. A quarter would be 13,
  // but the clear part stops at four.
  EXPECT_EQ(input->DisplayedText(), std::string(key.size() - 4, '*') + "wxyz");
  LogLines log;
  input->SetText("  typed key with blanks  ");
  screen->OnSetAPI();
  // The blanks at both ends must survive: the typed text is stored without trimming.
  EXPECT_EQ(c.store->GetString("apikey"), "  typed key with blanks  ");
  EXPECT_FALSE(log.Contains("typed key"));
}

// The clear tail is a quarter of the length, rounded down and at most four: 3 characters show
// none, 8 show two, 16 show four. Length is counted in characters, not bytes, so the nine
// Cyrillic-row characters show two whole letters. The hint "your api" is exempt and stays
// readable.
TEST_F(StartSceneTest, ShortTextsShowAtMostAQuarterInTheClear) {
  Start();
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {{"abc", "***"},
               {"abcdefgh", "******gh"},
               {"0123456789abcdef", "************cdef"},
               {"ключ-ключ", "*******юч"},
               {"your api", "your api"}};
  for (const auto& row : cases) {
    input->SetText(row.text);
    c.Frame();
    EXPECT_EQ(input->DisplayedText(), row.shown) << row.text;
    // Scripts reading the field get the same masked text, never the key.
    EXPECT_EQ(StartScene::MaskedText(row.text), row.shown) << row.text;
  }
}

TEST(GameLogic, InstanceNameAndQuitMessages) {
  CompanionWorld c(false);
  c.Build();
  EXPECT_EQ(GameLogic::Get(), c.logic->GetComponent<GameLogic>());
  EXPECT_EQ(GameLogic::GetName(), "GameLogic");
  EXPECT_EQ(c.settings.Get("vsync"), "1");
  LogLines log;
  // The order matters from here on: Clear destroys the GameLogic component, so the calls that need
  // it come first, and the log stays alive to catch the message of its destruction.
  c.logic->GetComponent<GameLogic>()->OnConfigCanceled("x");
  c.world.Quit();
  EXPECT_TRUE(log.Has("Clicked cancel."));
  EXPECT_TRUE(log.Has("QUITTING!"));
  c.world.Clear();
  EXPECT_TRUE(log.Has("Game logic destroyed"));
}

}  // namespace
