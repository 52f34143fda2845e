// The world's state hash: equal for equal worlds, and changed by each thing it covers.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/state_hash.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

// Builds small worlds from registered types and compares their 64-bit hashes. Equal construction
// must give equal hashes, and one change to names, flags, transforms, fields or the set of objects
// must give a different one. Fields are reached through their registration, including those of a
// plain record nested in a component. The last test feeds the underlying hasher directly.
struct Charge {
  float level = 1;
  std::vector<int> cells{1, 2};
};
// Registers a plain struct that is not a component, so that it can be the type of a component's
// field and its own fields can be covered too.
VELORIA_RECORD(Charge) {
  type.Field("level", &Charge::level);
  type.Field("cells", &Charge::cells);
}

class Lamp : public Behaviour {
 public:
  int brightness = 3;
  Charge charge;
  Ref<SceneObject> target;
};
VELORIA_REGISTER(Lamp, Behaviour) {
  type.Field("brightness", &Lamp::brightness);
  type.Field("charge", &Lamp::charge);
  // A reference enters the hash by its target's name and not by its slot, so two worlds with
  // different slots can still agree.
  type.Field("target", &Lamp::target);
}

// Two lamps, one of them a child pointing at the other.
void Build(World& world) {
  SceneObject& a = world.CreateObject("A");
  a.AddComponent<Lamp>();
  SceneObject& b = world.CreateObject("B", &a);
  b.transform().localPosition = {1, 2, 3};
  b.AddComponent<Lamp>([&](Lamp& l) { l.target = Ref<SceneObject>(a); });
}

TEST(StateHashTest, EqualWorldsHashEqualAndFormatAsSixteenDigits) {
  Log::SetEchoToStderr(false);
  World world;
  Build(world);
  const uint64_t first = WorldStateHash(world);
  // The second world's entities take other slots; references print as names, so the hash is the same.
  World other;
  Build(other);
  EXPECT_EQ(WorldStateHash(other), first);
  const std::string text = FormatStateHash(first);
  // 64 bits at four bits per hexadecimal digit make 16 digits. Small values are padded: 0x1a gets
  // fourteen leading zeros.
  EXPECT_EQ(text.size(), 16u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
  EXPECT_EQ(FormatStateHash(0x1a), "000000000000001a");
}

TEST(StateHashTest, EachCoveredPartChangesIt) {
  Log::SetEchoToStderr(false);
  struct Row {
    const char* what;
    // Each change runs on a freshly built world and touches one thing, so a failing row names the
    // part that the hash misses.
    std::function<void(World&)> change;
  } rows[] = {
      {"a name", [](World& w) { w.Find("B")->name = "C"; }},
      {"an active flag", [](World& w) { w.Find("B")->SetActive(false); }},
      {"a position", [](World& w) { w.Find("B")->transform().localPosition.x = 1.5f; }},
      {"a rotation", [](World& w) { w.Find("A")->transform().Rotate({0, 1, 0}); }},
      {"a scale", [](World& w) { w.Find("A")->transform().localScale = glm::vec3(2); }},
      {"a field", [](World& w) { w.Find("A")->GetComponent<Lamp>()->brightness = 4; }},
      {"a nested field", [](World& w) { w.Find("A")->GetComponent<Lamp>()->charge.cells.push_back(3); }},
      {"a reference", [](World& w) { w.Find("B")->GetComponent<Lamp>()->target = nullptr; }},
      {"an enabled flag", [](World& w) { w.Find("A")->GetComponent<Lamp>()->SetEnabled(false); }},
      {"a destroyed object", [](World& w) { w.Destroy(w.Find("B")); }},
      {"a new object", [](World& w) { w.CreateObject("D"); }},
  };
  World reference;
  Build(reference);
  // Taken once from an untouched world and used as the baseline for every row.
  const uint64_t before = WorldStateHash(reference);
  for (const Row& r : rows) {
    World world;
    Build(world);
    // Confirms that the new world starts at the baseline, so a difference after the change can
    // come from nothing else.
    ASSERT_EQ(WorldStateHash(world), before);
    r.change(world);
    EXPECT_NE(WorldStateHash(world), before) << r.what;
  }
}

TEST(StateHasherTest, TextsAreSeparated) {
  StateHasher ab, a;
  // Both hashers receive the letters "abc" in total, split as "ab" and "c" or as "a" and "bc".
  // Without a mark after each text they would agree, and moving a letter from one name to the next
  // would go unnoticed.
  ab.Add("ab");
  ab.Add("c");
  a.Add("a");
  a.Add("bc");
  EXPECT_NE(ab.Result(), a.Result());
  StateHasher empty;
  EXPECT_EQ(empty.Result(), 0xcbf29ce484222325ull) << "the FNV-1a offset basis";
  empty.Add("");
  EXPECT_EQ(empty.Result(), 0xaf63bd4c8601b7dfull) << "FNV-1a 64 of one zero byte";
}

}  // namespace
