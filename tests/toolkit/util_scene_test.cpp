// ZuUtil's scene operations on a small world stepped by hand, and its system helpers: command-line settings,
// the headless flag, deleting files and reading streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/program.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "toolkit/util.h"

using namespace veloria;

namespace {

// Components are added by type without arguments, so a probe cannot be handed the fixture's list
// and reaches it here. It is null outside a test, and the probe checks for that before writing.
std::vector<std::string>* g_utilEvents = nullptr;

// Records the calls it receives by name and its destruction into g_utilEvents.
class UtilSceneProbe : public Behaviour {
 public:
  void Ping(std::string text) {
    if (g_utilEvents) g_utilEvents->push_back(Object().name + " ping " + text);
  }
  void OnDestroy() override {
    if (g_utilEvents) g_utilEvents->push_back(Object().name + " destroyed");
  }
};
// Ties the string "Ping" to the method, which is what lets a message sent by name reach it.
VELORIA_REGISTER(UtilSceneProbe, Behaviour) { type.Op("Ping", &UtilSceneProbe::Ping); }

class ZuUtilSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    g_utilEvents = &events;
    // The sink captures this fixture, so it must be taken out again before the fixture goes away;
    // TearDown does that.
    ZuUtil::SetConsoleSink([this](std::string_view text) { console.emplace_back(text); });
    // Scene:  Alpha                 Target       Kept (survives scene loads)
    //           Hidden (inactive)                 Secret
    //             Target
    //           Beta
    alpha = &world.CreateObject("Alpha");
    // The order of creation matters to the search tests: Hidden comes before Beta, and Alpha
    // before the root Target, so a depth-first walk meets the inner Target first.
    hidden = &world.CreateObject("Hidden", alpha);
    deepTarget = &world.CreateObject("Target", hidden);
    beta = &world.CreateObject("Beta", alpha);
    rootTarget = &world.CreateObject("Target");
    SceneObject& kept = world.CreateObject("Kept");
    // This takes Kept and its child out of the active scene, so searches there must not find
    // either of them.
    kept.SetSurvivesSceneLoad(true);
    world.CreateObject("Secret", &kept);
    // Only Hidden is switched off. The Target below it is inactive through its parent and becomes
    // active again when Hidden does, without being touched.
    hidden->SetActive(false);
  }
  void TearDown() override {
    ZuUtil::SetConsoleSink({});
    // The world is a member and is destroyed after TearDown. With the pointer cleared, probes
    // destroyed at that point record nothing.
    g_utilEvents = nullptr;
  }

  // Steps one frame of game time.
  void Frame(double seconds) { world.Step(seconds); }

  // Declared before world, so it is destroyed after it.
  std::vector<std::string> events;
  std::vector<std::string> console;
  World world;
  // Plain pointers are not cleared when their object is destroyed. Tests that kill one of these
  // objects take a Ref first and ask that instead.
  SceneObject* alpha = nullptr;
  SceneObject* hidden = nullptr;
  SceneObject* deepTarget = nullptr;
  SceneObject* beta = nullptr;
  SceneObject* rootTarget = nullptr;
};

TEST_F(ZuUtilSceneTest, FindIncludingInactiveSearchesDepthFirstInTheActiveScene) {
  struct Case {
    const char* name;
    SceneObject* expected;
  } cases[] = {
      {"Target", deepTarget},  // the inactive descendant of the first root comes before the later root
      {"Hidden", hidden},
      {"Beta", beta},
      {"Secret", nullptr},  // objects kept across scene loads are not in the active scene
      {"Kept", nullptr},
      {"target", nullptr},
      {"", nullptr},
  };
  // Names are compared whole and with their case, and an empty name finds nothing.
  for (const Case& c : cases) EXPECT_EQ(ZuUtil::FindIncludingInactive(c.name), c.expected) << c.name;

  EXPECT_EQ(ZuUtil::FindInChildrenIncludingInactive(*alpha, "Target"), deepTarget);
  EXPECT_EQ(ZuUtil::FindInChildrenIncludingInactive(*alpha, "Alpha"), nullptr) << "not the object itself";
  // The root Target exists, but it is not below Beta, so the search must not leave the subtree it
  // was given.
  EXPECT_EQ(ZuUtil::FindInChildrenIncludingInactive(*beta, "Target"), nullptr);
}

TEST_F(ZuUtilSceneTest, FindObjectOrCreateAndSetActiveByName) {
  SceneObject* made = ZuUtil::FindObjectOrCreate("Fresh");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, "Fresh");
  EXPECT_EQ(made->Parent(), nullptr);
  EXPECT_EQ(ZuUtil::FindObjectOrCreate("Fresh"), made) << "the second call finds the first one's object";
  // The lookup includes inactive objects. If it did not, a second Hidden would be created here.
  EXPECT_EQ(ZuUtil::FindObjectOrCreate("Hidden"), hidden);

  // Switching on by name needs a search that sees inactive objects, as the object to be switched
  // on is usually off.
  EXPECT_TRUE(ZuUtil::SetActiveByNameIfExists("Hidden", true));
  EXPECT_TRUE(deepTarget->ActiveInHierarchy());
  EXPECT_TRUE(ZuUtil::SetActiveByNameIfExists("Beta", false));
  EXPECT_FALSE(beta->ActiveSelf());
  // Unlike FindObjectOrCreate, this creates nothing for an unknown name and reports that by
  // returning false.
  EXPECT_FALSE(ZuUtil::SetActiveByNameIfExists("Nobody", true));
}

TEST_F(ZuUtilSceneTest, CollectsDescendantsByNameOrPrefixInHierarchyOrder) {
  // Pack: Enemy1 (Enemy1a), Other (Enemy2), Enemy3, EnemyX inactive
  SceneObject& pack = world.CreateObject("Pack");
  // Enemy1a sits under a match and Enemy2 under an object that does not match, so the walk must go
  // on below both kinds. The expected order puts a parent before its children and finishes one
  // branch before the next.
  SceneObject& enemy1 = world.CreateObject("Enemy1", &pack);
  SceneObject& enemy1a = world.CreateObject("Enemy1a", &enemy1);
  SceneObject& other = world.CreateObject("Other", &pack);
  SceneObject& enemy2 = world.CreateObject("Enemy2", &other);
  SceneObject& enemy3 = world.CreateObject("Enemy3", &pack);
  SceneObject& enemyX = world.CreateObject("EnemyX", &pack);
  enemyX.SetActive(false);

  struct Case {
    const char* name;
    bool wildcard;
    std::vector<SceneObject*> expected;
  } cases[] = {
      {"Enemy", true, {&enemy1, &enemy1a, &enemy2, &enemy3, &enemyX}},
      {"Enemy1", true, {&enemy1, &enemy1a}},
      {"Enemy2", false, {&enemy2}},
      {"Enemy", false, {}},
      {"Pack", true, {}},  // the parent itself is not collected
  };
  for (const Case& c : cases) {
    std::vector<Ref<SceneObject>> found = {Ref<SceneObject>(alpha)};  // appended to, not replaced
    // With the wildcard the name is a prefix: "Enemy1" takes Enemy1 and Enemy1a. Without it the
    // whole name must match, so "Enemy" finds nothing.
    ZuUtil::AddObjectsToListByNameIncludingInactive(pack, c.name, c.wildcard, found);
    // Asserted because the loop below indexes found by the expected size. The extra one is the
    // Alpha entry that was there before the call.
    ASSERT_EQ(found.size(), c.expected.size() + 1) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(found[i + 1].Get(), c.expected[i]) << c.name << " " << i;
  }
}

TEST_F(ZuUtilSceneTest, KillByNameDestroysAfterTheDelay) {
  EXPECT_FALSE(ZuUtil::KillObjectByName("Nobody", 0));
  // A Ref turns false once its object is destroyed, so it can still be asked after the kill.
  Ref<SceneObject> betaRef(beta);
  EXPECT_TRUE(ZuUtil::KillObjectByName("Beta", 1.0f));
  Frame(0.5);
  EXPECT_TRUE(betaRef) << "still there before the delay has passed";
  // Time adds up to 1.1 seconds, past the delay of 1.
  Frame(0.6);
  EXPECT_FALSE(betaRef);

  Ref<SceneObject> hiddenRef(hidden);
  EXPECT_TRUE(ZuUtil::KillObjectByName("Hidden", 0));
  // A delay of 0 is checked after one short step, not straight after the call.
  Frame(0.02);
  EXPECT_FALSE(hiddenRef);
  // Before the kill this search found the Target under Hidden, which came first in the walk. Now
  // the root one is the first left.
  EXPECT_EQ(ZuUtil::FindIncludingInactive("Target"), rootTarget) << "the inactive subtree went with its root";
}

TEST_F(ZuUtilSceneTest, KillAllByNameCountsAndDestroys) {
  SceneObject& pack = world.CreateObject("Pack");
  std::vector<Ref<SceneObject>> wolves;
  for (const char* name : {"Wolf", "WolfCub", "Bear"}) wolves.emplace_back(&world.CreateObject(name, &pack));
  // The prefix takes Wolf and WolfCub but not Bear, so two are counted. The count comes back at
  // once, while the objects live on for the delay.
  EXPECT_EQ(ZuUtil::KillAllObjectsByName(pack, "Wolf", true, 0.5f), 2);
  EXPECT_EQ(ZuUtil::KillAllObjectsByName(pack, "Deer", true, 0), 0);
  Frame(0.25);
  EXPECT_TRUE(wolves[0]);
  // 0.25 + 0.3 = 0.55 seconds have now passed, just over the delay of 0.5.
  Frame(0.3);
  EXPECT_FALSE(wolves[0]);
  EXPECT_FALSE(wolves[1]);
  EXPECT_TRUE(wolves[2]);
}

TEST_F(ZuUtilSceneTest, DestroyChildrenEmptiesTheNodeAtOnceLastChildFirst) {
  SceneObject& box = world.CreateObject("Box");
  for (const char* name : {"One", "Two", "Three"}) world.CreateObject(name, &box).AddComponent<UtilSceneProbe>();
  // Children are kept in the order they were created, so index 0 is One and the grandchild hangs
  // below it.
  world.CreateObject("Grandchild", box.Children()[0].get()).AddComponent<UtilSceneProbe>();

  // Two things happen at different times: the children leave the node during this call, and their
  // OnDestroy runs later, at the flush.
  ZuUtil::DestroyChildren(box.transform());
  EXPECT_EQ(box.transform().ChildCount(), 0u) << "no children in the same frame";
  EXPECT_TRUE(events.empty()) << "destruction takes effect at the flush";
  world.FlushDestroyed();
  // Siblings go from last to first, and One reports before the grandchild below it.
  EXPECT_EQ(events, std::vector<std::string>({"Three destroyed", "Two destroyed", "One destroyed",
                                              "Grandchild destroyed"}));
  EXPECT_EQ(ZuUtil::FindIncludingInactive("One"), nullptr);
  EXPECT_EQ(ZuUtil::FindIncludingInactive("Grandchild"), nullptr);
}

TEST_F(ZuUtilSceneTest, PopupUnblockSendMessageCallsTheActiveObjectsBehaviours) {
  SceneObject& popup = world.CreateObject("Popup");
  popup.AddComponent<UtilSceneProbe>();
  // A second probe on the same object shows that the message goes to each behaviour with the
  // operation, not just to the first.
  popup.AddComponent<UtilSceneProbe>();
  ZuUtil::PopupUnblockSendMessage("Popup", "Ping", Value("yes"));
  EXPECT_EQ(events, std::vector<std::string>({"Popup ping yes", "Popup ping yes"}));

  events.clear();
  popup.SetActive(false);
  ZuUtil::PopupUnblockSendMessage("Popup", "Ping", Value("no"));
  EXPECT_TRUE(events.empty()) << "only active objects are found";
  // A missing target is reported by one console line and does not throw. The checks look for the
  // method's name at the start and the object's name somewhere in the line.
  ASSERT_EQ(console.size(), 1u);
  EXPECT_TRUE(console[0].starts_with("PopupUnblockSendMessage")) << console[0];
  EXPECT_NE(console[0].find("Popup"), std::string::npos) << console[0];
}

TEST_F(ZuUtilSceneTest, IsHeadlessFollowsTheServices) {
  // Set both ways in one test, so a value remembered from the first call would be caught.
  world.Services().headless = false;
  EXPECT_FALSE(ZuUtil::IsHeadless());
  world.Services().headless = true;
  EXPECT_TRUE(ZuUtil::IsHeadless());
}

TEST(ZuUtilSystemTest, CommandLineSettingsComeFromTheProgramArguments) {
  // The arguments are shared by the whole process, so they are saved here and put back at the end;
  // otherwise later tests would see this list.
  const std::vector<std::string> saved = ProgramArguments();
  SetProgramArguments({"veloria", "-port", "7777", "-name", "a", "-port", "8888", "-last"});
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    bool exists;
  } cases[] = {
      {"-port", "7777", true},  // the first occurrence wins
      {"-name", "a", true},
      {"-last", std::nullopt, true},  // nothing follows it
      {"-missing", std::nullopt, false},
      {"-por", std::nullopt, false},
      {"veloria", "-port", true},
  };
  for (const Case& c : cases) {
    // A setting is simply the word after the name, whatever it looks like: "veloria" is followed
    // by "-port" and returns it. A last word has no follower, so it exists but has no setting.
    // Names match whole words, so "-por" finds nothing.
    EXPECT_EQ(ZuUtil::GetCommandLineSetting(c.name), c.setting) << c.name;
    EXPECT_EQ(ZuUtil::DoesCommandLineWordExist(c.name), c.exists) << c.name;
  }
  const char* argv[] = {"prog", "-port", "1"};
  // The form that takes a count and an array, as main receives them, replaces the earlier list
  // completely.
  SetProgramArguments(3, argv);
  EXPECT_EQ(ZuUtil::GetCommandLineSetting("-port"), "1");
  SetProgramArguments(saved);
}

TEST(ZuUtilSystemTest, DeleteFileIfItExistsDeletesFilesOnly) {
  // The process number keeps runs at the same time from deleting each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zu_util_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "folder");
  const std::filesystem::path file = dir / "file.txt";
  // The temporary stream closes at the end of this statement, so the file is written out before it
  // is deleted.
  std::ofstream(file) << "x";
  EXPECT_TRUE(ZuUtil::DeleteFileIfItExists(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(ZuUtil::DeleteFileIfItExists(file)) << "a second time there is nothing to delete";
  EXPECT_FALSE(ZuUtil::DeleteFileIfItExists(dir / "folder"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder")) << "folders are left alone";
  std::filesystem::remove_all(dir);
}

TEST(ZuUtilSystemTest, StreamToBytesReadsEverything) {
  std::string data(40000, '\0');
  // Since 7 is odd, the pattern passes through all 256 byte values, zero and those above 127
  // included. A reader that stopped at a zero byte would therefore come up short.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
  std::istringstream input(data);
  const std::vector<uint8_t> bytes = ZuUtil::StreamToBytes(input);
  ASSERT_EQ(bytes.size(), data.size());
  // char may be signed, so it is cast before the comparison; a byte such as 200 would otherwise be
  // compared with -56.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin(),
                         [](uint8_t b, char c) { return b == static_cast<uint8_t>(c); }));
  std::istringstream empty("");
  EXPECT_TRUE(ZuUtil::StreamToBytes(empty).empty());
}

}  // namespace
