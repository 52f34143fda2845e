// The script commands that see the world, run on a world built here: get, set and expect on Transform, Object
// and field paths, the tolerance form, call with assets by name, count, and the state hash.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/backends/headless/script.h"
#include "platform/core/asset.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/state_hash.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

using namespace veloria;

namespace {

// Scripts refer to it by its asset name, so "Big" in a command becomes a shared pointer to the
// registered Pot.
class Pot : public Asset {
 public:
  int size = 1;
};
// A plain record held by value: scripts print it in braces, as {amount: 4.5}, and can write its
// fields but not replace it as a whole.
struct Fuel {
  float amount = 2;
};
// The string given here, not the C++ member name, is what paths and printed records use.
VELORIA_RECORD(Fuel) { type.Field("amount", &Fuel::amount); }
VELORIA_RECORD(Pot) { type.Field("size", &Pot::size); }

class Stove : public Behaviour {
 public:
  // The starting value of 1 makes Cook return the pot's own size until a script changes it.
  int heat = 1;
  Fuel fuel;
  // Indexed from 0 in paths, so spares[1].amount addresses the entry that starts at 3. The size
  // can be read as spares.size but not written.
  std::vector<Fuel> spares{Fuel{1}, Fuel{3}};
  std::shared_ptr<Pot> pot;
  Ref<SceneObject> buddy;

  // A null pot gives 0. With "Big" it is 3 * 1 = 3, the number the call command is expected to
  // print.
  int Cook(std::shared_ptr<Pot> with) { return with ? with->size * heat : 0; }
  void Add(int amount) { heat += amount; }
};
// Fields can be read and written by path, whereas an Op is reachable only through call, with its
// arguments converted from text to the parameter types.
VELORIA_REGISTER(Stove, Behaviour) {
  type.Field("heat", &Stove::heat);
  type.Field("fuel", &Stove::fuel);
  type.Field("spares", &Stove::spares);
  type.Field("pot", &Stove::pot);
  type.Field("buddy", &Stove::buddy);
  type.Op("Cook", &Stove::Cook);
  type.Op("Add", &Stove::Add);
}
// Adds nothing of its own. Naming Stove as its base on registration is what lets a count of Stove
// components include it.
class HotStove : public Stove {};
VELORIA_REGISTER(HotStove, Stove) {}

// The code starts at -1, a value no test expects. The runner's codes seen here are 0 when every
// line passes, 1 when an expectation fails and 2 when a line cannot be carried out.
struct Result {
  int code = -1;
  std::string out;
};

// Kitchen (tag Room) at (10, 0, 0) with two children named Stove, the second inactive; Shed (tag Room) with a
// HotStove.
class WorldCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    // The registry is shared by the whole process, so it is emptied before and after each test to
    // keep one test's assets out of the next.
    AssetRegistry::Clear();
    auto big = std::make_shared<Pot>();
    big->name = "Big";
    big->size = 3;
    AssetRegistry::Add(big);
    kitchen = &world.CreateObject("Kitchen");
    kitchen->tag = "Room";
    kitchen->transform().localPosition = {10, 0, 0};
    stove = &world.CreateObject("Stove", kitchen);
    stove->tag = "Hot";
    stove->AddComponent<Stove>();
    // Shares its name and tag with the active one, so that the plain counts and the -all counts
    // give different numbers.
    SceneObject& spare = world.CreateObject("Stove", kitchen);
    spare.tag = "Hot";
    spare.AddComponent<Stove>();
    spare.SetActive(false);
    shed = &world.CreateObject("Shed");
    shed->tag = "Room";
    shed->AddComponent<HotStove>();
  }
  void TearDown() override { AssetRegistry::Clear(); }

  // Parses and runs a script against the fixture's world, which keeps its state between calls, so
  // a second Run sees what the first one changed. Parsing is expected to succeed even for the bad
  // lines tested below: their errors come from running them.
  Result Run(const std::string& script) {
    std::vector<ScriptLine> lines;
    std::string error;
    EXPECT_TRUE(ParseScript(script, &lines, &error)) << error;
    std::ostringstream out;
    // The runner gets its way of advancing a frame from here, a fixed step of 1/60 of a second.
    ScriptRunner runner(world, [&] { world.Step(1.0 / 60); }, out);
    Result r;
    r.code = runner.Run(lines);
    r.out = out.str();
    return r;
  }

  World world;
  SceneObject* kitchen = nullptr;
  SceneObject* stove = nullptr;
  SceneObject* shed = nullptr;
};

// The position is first (10, 0, 0) + (1, 2, 3) = (11, 2, 3). Turning the kitchen 90 degrees about
// y takes the local offset to (3, 2, -1), giving (13, 2, -1). The rotation (0, 0, 0, 2) counts as
// the identity once scaled to unit length, so the local rotation becomes the inverse of the
// kitchen's.
TEST_F(WorldCommandsTest, TransformAndObjectReadAndWrite) {
  const Result r = Run(
      "set Stove Transform localPosition (1, 2, 3)\n"
      "get Stove Transform position\n"
      "set Kitchen Transform eulerAngles (0, 90, 0)\n"
      "expect Stove Transform position (13, 2, -1) ~0.0001\n"
      "expect Stove Transform eulerAngles (0, 90, 0) ~0.001\n"
      "expect Stove Transform localEulerAngles (0, 0, 0)\n"
      "set Stove Transform rotation (0, 0, 0, 2)\n"
      "expect Stove Transform localRotation (0, -0.70710677, 0, 0.70710677) ~0.00001\n"
      "set Kitchen Transform localScale (2, 2, 2)\n"
      "get Stove Transform lossyScale\n"
      "set Stove Object tag Cold\n"
      "set Stove Object layer 5\n"
      "get Stove Object tag\n"
      "get * Object name\n"
      "set Kitchen Object activeSelf false\n"
      "get Stove Object activeSelf\n"
      "get Stove Object activeInHierarchy\n"
      "set Stove Object name Range\n"
      "get Range Object layer\n");
  EXPECT_EQ(r.code, 0) << r.out;
  // Only get lines appear, because set and a passing expect print nothing. Deactivating the parent
  // leaves the child's activeSelf true, and the last lookup shows that an inactive object can
  // still be found by its new name.
  EXPECT_EQ(r.out,
            "Stove.Transform.position = (11, 2, 3)\n"
            "Stove.Transform.lossyScale = (2, 2, 2)\n"
            "Stove.Object.tag = Cold\n"
            "*.Object.name = Kitchen\n"
            "Stove.Object.activeSelf = true\n"
            "Stove.Object.activeInHierarchy = false\n"
            "Range.Object.layer = 5\n");
  EXPECT_FALSE(kitchen->ActiveSelf()) << "activeSelf goes through SetActive";
  EXPECT_FALSE(stove->ActiveInHierarchy());
}

TEST_F(WorldCommandsTest, FieldPathsAssetsAndReferencesByName) {
  const Result r = Run(
      "set Stove Stove fuel.amount 4.5\n"
      "get Stove Stove fuel.amount\n"
      "get Stove Stove fuel\n"
      "set Stove Stove spares[1].amount 0.25\n"
      "get Stove Stove spares\n"
      "get Stove Stove spares.size\n"
      "get Stove Stove pot\n"
      "set Stove Stove pot Big\n"
      "get Stove Stove pot.size\n"
      "call Stove Stove Cook Big\n"
      "set Stove Stove buddy Shed\n"
      "expect Stove Stove buddy Shed\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out,
            "Stove.Stove.fuel.amount = 4.5\n"
            "Stove.Stove.fuel = {amount: 4.5}\n"
            "Stove.Stove.spares = [{amount: 1}, {amount: 0.25}]\n"
            "Stove.Stove.spares.size = 2\n"
            "Stove.Stove.pot = none\n"
            "Stove.Stove.pot.size = 3\n"
            "Stove.Stove.Cook -> 3\n");
  // Compares the object itself: the reference was resolved from the name to the shed, not kept as
  // text.
  EXPECT_EQ(stove->GetComponent<Stove>()->buddy.Get(), shed);
}

TEST_F(WorldCommandsTest, BadLinesSayWhatIsWrongAndChangeNothing) {
  // Each message is the start of what is expected and may be followed by more, which is why the
  // row for ~-1 can stop short.
  struct Row {
    const char* line;
    const char* message;
  } rows[] = {
      {"set Stove Transform lossyScale (1, 1, 1)", "Transform.lossyScale is read only"},
      {"set Stove Object activeInHierarchy false", "Object.activeInHierarchy is read only"},
      {"set Stove Transform position (1, 2)", "VALUE is not a vec3"},
      {"set Stove Transform position (nan, 0, 0)", "VALUE must be finite"},
      {"set Stove Transform rotation (0, 0, 0, 0)", "a rotation must not be (0, 0, 0, 0)"},
      {"set Stove Object layer 32", "a layer is 0 to 31"},
      {"set Stove Object activeSelf maybe", "VALUE is not a bool"},
      {"get Stove Transform speed", "Transform has no field speed"},
      {"get Nobody Object name", "no object named Nobody"},
      {"set Stove Stove fuel.nothing 3", "Fuel has no field nothing"},
      {"get Stove Stove spares[5].amount", "index 5 is out of range: spares has size 2"},
      {"set Stove Stove spares.size 3", "spares.size is read only"},
      {"set Stove Stove fuel 3", "fuel is a record: set its fields one by one"},
      {"set Stove Stove heat hot", "VALUE is not a int"},
      {"set Stove Stove pot Lid", "no Pot asset named Lid"},
      {"set Stove Stove buddy Nobody", "no object named Nobody"},
      {"call Stove Stove Cook Lid", "argument 1: no Pot asset named Lid"},
      {"call Stove Stove Add many", "argument 1 is not a int"},
      {"expect Stove Stove heat 1 ~x", "the tolerance is ~TOL with a number TOL ≥ 0, not ~x"},
      {"expect Stove Stove heat 1 ~-1", "the tolerance is ~TOL"},
      {"expect Stove Stove pot none ~1", "the tolerance form compares numbers, and VALUE has none"},
      // A digit inside a word is no number.
      {"expect Stove Object name Stove2 ~5", "the tolerance form compares numbers, and VALUE has none"},
      {"count colour red", "KIND is name, tag or component"},
      {"count component Nothing", "no component type named Nothing"},
      {"expect-count name Stove x", "N must be a whole number"},
      {"expect-state-hash 123", "HEX is 16 hexadecimal digits"},
      {"expect-state-hash 0123456789abcdeg", "HEX is 16 hexadecimal digits"},
  };
  // Taken once for all rows, so a line that is refused but still alters something shows up as a
  // different hash at the end.
  const uint64_t before = WorldStateHash(world);
  for (const Row& row : rows) {
    const Result r = Run(std::string(row.line) + "\n");
    EXPECT_EQ(r.code, 2) << row.line << "\n" << r.out;
    // The line break and two blanks before the message require it to open an indented line of its
    // own in the output.
    EXPECT_NE(r.out.find(std::string("\n  ") + row.message), std::string::npos) << row.line << "\n" << r.out;
  }
  EXPECT_EQ(WorldStateHash(world), before);
}

TEST_F(WorldCommandsTest, ToleranceComparesEveryNumberAndTheTextBetween) {
  stove->transform().localPosition = {0, 0.5f, 0};
  stove->GetComponent<Stove>()->fuel.amount = 2.001f;
  // The numbers are compared one by one and the text around them must match. A value of 0.52
  // against 0.5 is 0.02 off and fails at 0.01; (0, 0.5) fails because a number is absent, square
  // brackets because the text differs, and -1 against 1 because the sign counts, making them 2
  // apart. The record is quoted as it contains a blank.
  struct Row {
    const char* expectation;
    bool passes;
  } rows[] = {
      {"Stove Transform localPosition (0, 0.5, 0) ~0", true},
      {"Stove Transform localPosition (0.005, 0.495, 0) ~0.01", true},
      {"Stove Transform localPosition (0,0.5,0) ~0.01", true},  // blanks aside
      {"Stove Transform localPosition (0, 0.52, 0) ~0.01", false},
      {"Stove Transform localPosition (0, 0.5) ~1", false},
      {"Stove Transform localPosition (0, 0.5, 0, 0) ~1", false},
      {"Stove Transform localPosition [0, 0.5, 0] ~1", false},
      {"Stove Stove heat 1.004 ~0.01", true},
      {"Stove Stove heat -1 ~1", false},
      {"Stove Stove fuel \"{amount: 2}\" ~0.01", true},
      {"Stove Stove fuel \"{level: 2}\" ~0.01", false},
  };
  for (const Row& row : rows) {
    const std::string line = std::string("expect ") + row.expectation;
    const Result r = Run(line + "\n");
    // A value outside the tolerance is a failed expectation, code 1, and not a malformed line,
    // code 2.
    EXPECT_EQ(r.code, row.passes ? 0 : 1) << line << "\n" << r.out;
    if (!row.passes) {
      EXPECT_NE(r.out.find(" within "), std::string::npos) << r.out;
    }
  }
}

// Component counts include derived types: Stove gives 2, the active one and the shed's HotStove,
// and component-all adds the inactive spare for 3.
TEST_F(WorldCommandsTest, CountsLiveObjectsAndComponents) {
  const char* script =
      "count name Stove\ncount name-all Stove\ncount tag Hot\ncount tag-all Hot\ncount tag Room\n"
      "count component Stove\ncount component-all Stove\ncount component HotStove\nexpect-count name Shed 1\n";
  Result r = Run(script);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out,
            "count name Stove = 1\ncount name-all Stove = 2\ncount tag Hot = 1\ncount tag-all Hot = 2\n"
            "count tag Room = 2\ncount component Stove = 2\ncount component-all Stove = 3\n"
            "count component HotStove = 1\n");

  world.Destroy(shed);  // queued: no longer live, though not yet freed
  r = Run("count tag Room\ncount component-all Stove\nexpect-count name-all Shed 0\nexpect-count tag Room 2\n");
  EXPECT_EQ(r.code, 1) << r.out;
  // Everything before FAILED is the output of the first two lines; the third passes silently.
  // Without the shed, Room drops from 2 to 1 and all Stove components from 3 to 2.
  EXPECT_EQ(r.out.substr(0, r.out.find("FAILED")), "count tag Room = 1\ncount component-all Stove = 2\n");
  EXPECT_NE(r.out.find("FAILED script line 4: expect-count tag Room 2\n  expected 2, got 1"), std::string::npos)
      << r.out;
}

// Heat goes from 1 to 5 and back. The first and last hashes must agree, so the hash depends on the
// present state and not on how it was reached.
TEST_F(WorldCommandsTest, StateHashFollowsTheWorld) {
  const Result r = Run("state-hash\nset Stove Stove heat 5\nstate-hash\nset Stove Stove heat 1\nstate-hash\n");
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<std::string> hashes;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // The prefix is 13 characters long, which is where the substr below starts to cut out the
    // digits.
    ASSERT_EQ(line.rfind("state-hash = ", 0), 0u) << line;
    hashes.push_back(line.substr(13));
  }
  ASSERT_EQ(hashes.size(), 3u);
  EXPECT_NE(hashes[0], hashes[1]);
  EXPECT_EQ(hashes[0], hashes[2]);
  EXPECT_EQ(hashes[2], FormatStateHash(WorldStateHash(world)));

  // The expected hash is accepted in capitals too, although it is printed in the form that
  // FormatStateHash gives.
  std::string upper = hashes[2];
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Run("expect-state-hash " + upper + "\n").code, 0);
  // A well-formed hash of an earlier state fails with code 1, unlike the malformed ones above,
  // which give 2.
  const Result failed = Run("expect-state-hash " + hashes[1] + "\n");
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.out.find("expected " + hashes[1] + ", got " + hashes[2]), std::string::npos) << failed.out;
}

// A masked input (a key) prints masked in every form: text, get, and a failing expect-text's message (which
// repeats only the script's own line); the comparison itself still sees the real text.
TEST_F(WorldCommandsTest, AMaskedInputNeverPrintsItsTextInTheClear) {
  SceneObject& field = world.CreateObject("KeyField");
  field.AddComponent<TextInput>([](TextInput& t) {
    t.masked = true;
    // The text has 17 characters, so leaving the last 4 readable gives 17 - 4 = 13 asterisks
    // followed by "er42".
    t.clearTailCount = 4;
    t.text = "sk-secret-Amber42";
  });
  const Result shown = Run("text KeyField\nget KeyField TextInput text\nexpect-text KeyField sk-secret-Amber42\n");
  EXPECT_EQ(shown.code, 0) << shown.out;
  EXPECT_EQ(shown.out, "KeyField: *************er42\nKeyField.TextInput.text = *************er42\n");
  // The script's own guess may appear in the message, so the check looks for the start of the
  // field's text, which the guess does not contain.
  const Result wrong = Run("expect-text KeyField sk-other\n");
  EXPECT_EQ(wrong.code, 1);
  EXPECT_EQ(wrong.out.find("sk-secret"), std::string::npos) << wrong.out;
  EXPECT_NE(wrong.out.find("(masked)"), std::string::npos) << wrong.out;
}

}  // namespace
