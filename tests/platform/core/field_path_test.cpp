// Records, arrays, shared records and assets in the registry, and field paths through them: parsing, printing,
// navigation errors and writes from script text.
#include <gtest/gtest.h>

#include "platform/core/asset.h"
#include "platform/core/field_path.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

// Exercises the field registry through a single Pack component whose fields cover nested records,
// arrays, shared records, assets, object references and templates. ParseFieldPath turns text into
// name and index steps, FieldTarget::Resolve follows them from the component, and the resulting
// target prints or writes the value it reached. Failures return an empty or false result and put
// the reason in a string, whose wording the tests pin. The asset registry is shared by the whole
// process, so the fixture and the registry test clear it before adding their own items.
class Item : public Asset {
 public:
  float weight = 1;
};
// Stored through Item pointers in several tests, to show that lookups and paths work with the
// object's real type rather than the pointer's.
class Armour : public Item {
 public:
  int defence = 5;
};
// Lets an asset of an unrelated type share the name Apple with an Item, so that lookups must
// consider type as well as name.
class Recipe : public Asset {};

struct Need {
  float currentValue = 3;
  float maxValue = 10;
};
// The item may be null, which prints as none and stops a path that tries to go through it.
struct Slot {
  std::string label;
  int quantity = 0;
  std::shared_ptr<Item> item;
};
// Held by shared pointer but not an asset, so it prints its contents where an Item prints its
// name.
struct Note {
  std::string text;
  std::vector<int> marks;
};
// Can point back to itself through next, which the cycle test uses to check that printing ends.
struct Link {
  int id = 0;
  std::shared_ptr<Link> next;
};
struct Loose {  // never registered
  int x = 0;
};

VELORIA_RECORD(Need) {
  type.Field("currentValue", &Need::currentValue);
  type.Field("maxValue", &Need::maxValue);
}
VELORIA_RECORD(Slot) {
  type.Field("label", &Slot::label);
  type.Field("quantity", &Slot::quantity);
  type.Field("item", &Slot::item);
}
VELORIA_RECORD(Note) {
  type.Field("text", &Note::text);
  type.Field("marks", &Note::marks);
}
VELORIA_RECORD(Link) {
  type.Field("id", &Link::id);
  type.Field("next", &Link::next);
}
VELORIA_RECORD(Item) { type.Field("weight", &Item::weight); }
VELORIA_RECORD(Armour) {
  // The macro names no base type, so the inherited weight is registered again here; without it a
  // path through an Armour would have no weight entry in this record.
  type.Field("weight", &Armour::weight);
  type.Field("defence", &Armour::defence);
}

class Pack : public Behaviour {
 public:
  Need health;
  std::vector<Slot> slots;
  std::vector<glm::vec3> points;
  std::vector<std::vector<int>> grid;
  std::shared_ptr<Note> note;
  std::shared_ptr<Item> favourite;
  std::vector<Ref<SceneObject>> friends;
  TemplateRef spawn;
  // Registered as a field although its type is not a registered record: the field itself prints a
  // placeholder, and a path into it fails.
  Loose loose;
  float lastWeight = 0;

  // A null item records -1, which tells a call without an item apart from the initial 0.
  void Weigh(std::shared_ptr<Item> item) { lastWeight = item ? item->weight : -1; }
  // Returns a copy, and an empty list when there is no note, so it can be called on a freshly
  // built Pack.
  std::vector<int> Marks() const { return note ? note->marks : std::vector<int>{}; }
};
VELORIA_REGISTER(Pack, Behaviour) {
  type.Field("health", &Pack::health);
  type.Field("slots", &Pack::slots);
  type.Field("points", &Pack::points);
  type.Field("grid", &Pack::grid);
  type.Field("note", &Pack::note);
  type.Field("favourite", &Pack::favourite);
  type.Field("friends", &Pack::friends);
  type.Field("spawn", &Pack::spawn);
  type.Field("loose", &Pack::loose);
  // Registered with a getter alone, so weightLabel can be read but a write is refused, and a path
  // cannot continue beyond it.
  type.Property("weightLabel", ValueType::String, [](const Pack& p) { return Value(FormatNumber(p.lastWeight)); });
  type.Op("Weigh", &Pack::Weigh);
  type.Op("Marks", &Pack::Marks);
}

// The comma expression runs Register during static initialisation and then yields true, so the
// template exists before the tests start. Its builder leaves the object as it is.
const bool s_crateTemplate = (TemplateRegistry::Register("TestCrate", [](SceneObject&) {}), true);

// A world with one Pack on "Packer", two items, and a friend object.
class FieldPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    // Assets added by an earlier test in the same process would otherwise still be found by name.
    AssetRegistry::Clear();
    apple = std::make_shared<Item>();
    apple->name = "Apple";
    apple->weight = 0.5f;
    AssetRegistry::Add(apple);
    plate = std::make_shared<Armour>();
    plate->name = "Plate";
    plate->weight = 12;
    AssetRegistry::Add(plate);
    SceneObject& o = world.CreateObject("Packer");
    // Buddy has to exist before the Pack is filled in, because the lambda below stores a reference
    // to it in friends.
    buddy = &world.CreateObject("Buddy");
    pack = &o.AddComponent<Pack>([&](Pack& p) {
      p.slots = {Slot{"a", 2, apple}, Slot{"b", 7, nullptr}};
      p.points = {{1, 2, 3}, {0, 0.5f, 0}};
      p.grid = {{1}, {2, 3}};
      p.friends = {Ref<SceneObject>(*buddy)};
    });
  }
  void TearDown() override { AssetRegistry::Clear(); }

  std::optional<FieldTarget> Resolve(const std::string& path, std::string* why = nullptr) {
    // Callers that don't want the reason still need somewhere for it to go, so the pointer passed
    // on is never null.
    std::string ignored;
    return FieldTarget::Resolve(*pack, path, why ? why : &ignored);
  }
  std::string Print(const std::string& path) {
    std::string why;
    auto t = FieldTarget::Resolve(*pack, path, &why);
    // A path that fails returns its reason as the text, so a mismatch in a comparison shows why it
    // did not resolve.
    return t ? t->Print() : "unresolved: " + why;
  }

  World world;
  // This and buddy point at things created in world, so they must not be used after it is gone.
  Pack* pack = nullptr;
  SceneObject* buddy = nullptr;
  std::shared_ptr<Item> apple;
  std::shared_ptr<Armour> plate;
};

TEST(FieldPathParseTest, StepsAndMalformedPaths) {
  // Names such as taps and dropOnDeath are not fields of Pack: parsing looks at syntax alone, and
  // whether a name exists is decided later by Resolve.
  struct Good {
    const char* path;
    const char* steps;  // names as themselves, indices in brackets, joined by '/'
  } good[] = {{"taps", "taps"},
              {"health.currentValue", "health/currentValue"},
              {"slots[3].quantity", "slots/[3]/quantity"},
              {"grid[1][0]", "grid/[1]/[0]"},
              {"dropOnDeath.size", "dropOnDeath/size"},
              {"_basePrompt", "_basePrompt"}};
  for (const Good& g : good) {
    std::string why;
    auto steps = ParseFieldPath(g.path, &why);
    ASSERT_TRUE(steps) << g.path << ": " << why;
    std::string joined;
    for (const PathStep& s : *steps)
      joined += (joined.empty() ? "" : "/") + (s.IsIndex() ? "[" + std::to_string(s.index) + "]" : s.name);
    EXPECT_EQ(joined, g.steps) << g.path;
  }
  // The reasons are fragments looked for anywhere in the message. The last row's twenty nines
  // exceed a 64-bit integer, so the index must be refused rather than wrapped to some other
  // number.
  struct Bad {
    const char* path;
    const char* reason;
  } bad[] = {{"", "must start with a field name"},     {"[0]", "must start with a field name"},
             {"slots.", "a name must follow each '.'"}, {"a..b", "a name must follow each '.'"},
             {"slots[", "unclosed '['"},                {"slots[x]", "not x"},
             {"slots[-1]", "not -1"},                   {"slots[]", "an index is a whole number"},
             {"slots[1]x", "unexpected 'x'"},           {"slots]", "unexpected ']'"},
             {"slots[99999999999999999999]", "not 99999999999999999999"}};
  for (const Bad& b : bad) {
    std::string why;
    EXPECT_FALSE(ParseFieldPath(b.path, &why)) << b.path;
    EXPECT_NE(why.find(b.reason), std::string::npos) << b.path << ": " << why;
  }
}

TEST_F(FieldPathTest, PrintsRecordsArraysPointersAndAssets) {
  // SetUp leaves note, favourite and spawn unset, so they are filled here to have something to
  // print.
  pack->note = std::make_shared<Note>(Note{"hi", {4, 5}});
  pack->favourite = plate;
  pack->spawn = TemplateRef("TestCrate");
  // Assets, objects and templates print as names, while plain and shared records print their
  // contents. The path slots[0].item.weight shows that a step can still go through an asset into
  // its fields.
  struct Row {
    const char* path;
    const char* printed;
  } rows[] = {
      {"health", "{currentValue: 3, maxValue: 10}"},
      {"health.maxValue", "10"},
      {"slots", "[{label: a, quantity: 2, item: Apple}, {label: b, quantity: 7, item: none}]"},
      {"slots.size", "2"},
      {"slots[1].quantity", "7"},
      {"slots[0].item", "Apple"},
      {"slots[0].item.weight", "0.5"},
      {"points[1]", "(0, 0.5, 0)"},
      {"points", "[(1, 2, 3), (0, 0.5, 0)]"},
      {"grid", "[[1], [2, 3]]"},
      {"grid[1].size", "2"},
      {"grid[1][1]", "3"},
      {"note", "{text: hi, marks: [4, 5]}"},
      {"note.marks[1]", "5"},
      {"favourite", "Plate"},
      {"favourite.defence", "5"},  // the asset's dynamic record type is used
      {"friends[0]", "Buddy"},
      {"spawn", "TestCrate"},
      {"loose", "{unregistered Loose}"},
      {"weightLabel", "0"},
  };
  for (const Row& r : rows) EXPECT_EQ(Print(r.path), r.printed) << r.path;

  // Existing callers: get prints the same text, getAny keeps the exact C++ value.
  const FieldInfo* slots = pack->Type()->FindField("slots");
  EXPECT_EQ(slots->get(*pack).ToString(), Print("slots"));
  EXPECT_EQ(slots->cppType, std::type_index(typeid(std::vector<Slot>)));
  // The any must hold exactly the field's C++ type; any_cast by value throws on a different one.
  EXPECT_EQ(std::any_cast<std::vector<Slot>>(slots->getAny(*pack)).at(1).quantity, 7);
  std::vector<Slot> replaced{Slot{"z", 1, nullptr}};
  EXPECT_TRUE(slots->setAny(*pack, std::any(replaced)));
  EXPECT_EQ(Print("slots"), "[{label: z, quantity: 1, item: none}]");
  // An int is not a vector of slots, so the setter returns false instead of converting it.
  EXPECT_FALSE(slots->setAny(*pack, std::any(3)));
}

TEST_F(FieldPathTest, PathsThatNameNothingSayWhichPartFailed) {
  // A reason names the path up to the step that failed, not the whole input: grid[1][5] reports
  // that grid[1] has size 2.
  struct Row {
    const char* path;
    const char* reason;
  } rows[] = {
      {"nothing", "Pack has no field nothing"},
      {"slots[2].quantity", "index 2 is out of range: slots has size 2"},
      {"grid[1][5]", "index 5 is out of range: grid[1] has size 2"},
      {"health.nothing", "Need has no field nothing"},
      {"health[0]", "health is a record, not an array"},
      {"health.currentValue.x", "health.currentValue is a float and has no fields"},
      {"slots.length", "slots is an array: it has .size and [index]"},
      {"slots.size.x", "slots.size is a number and has no parts"},
      {"note.text", "note is none"},
      {"slots[1].item.weight", "slots[1].item is none"},
      {"loose.x", "loose is a Loose, a record that is not registered"},
      {"weightLabel.x", "weightLabel is read through its class and has no parts"},
      {"slots[x]", "bad field path slots[x]"},
  };
  for (const Row& r : rows) {
    std::string why;
    EXPECT_FALSE(Resolve(r.path, &why)) << r.path;
    // Requiring position 0 means the message must begin with the reason, though it may go on after
    // it.
    EXPECT_EQ(why.find(r.reason), 0u) << r.path << ": " << why;
  }
}

TEST_F(FieldPathTest, WritesScalarsAssetsReferencesAndTemplatesFromText) {
  // The rows run in order on one Pack, so later rows see earlier writes: friends[0] first becomes
  // Packer and is then cleared by none.
  struct Row {
    const char* path;
    const char* text;
    const char* printed;
  } rows[] = {
      {"health.currentValue", "7.5", "7.5"},
      {"slots[1].label", "two words", "two words"},
      {"slots[1].item", "Apple", "Apple"},
      {"slots[0].item", "none", "none"},
      {"points[0]", "(4, 5, 6)", "(4, 5, 6)"},
      {"grid[0][0]", "-9", "-9"},
      {"favourite", "Plate", "Plate"},
      {"friends[0]", "Packer", "Packer"},
      {"friends[0]", "none", "none"},
      {"spawn", "TestCrate", "TestCrate"},
  };
  for (const Row& r : rows) {
    std::string why;
    auto t = Resolve(r.path);
    ASSERT_TRUE(t) << r.path;
    EXPECT_TRUE(t->SetFromText(r.text, &why)) << r.path << ": " << why;
    // Print resolves the path afresh, so this reads the component itself and not something
    // remembered by the target.
    EXPECT_EQ(Print(r.path), r.printed) << r.path;
  }
  // This compares pointers: the write must store the registered object, not a new Item with the
  // same values.
  EXPECT_EQ(pack->slots[1].item, apple) << "an asset named in a script is the registered one";
  EXPECT_EQ(pack->favourite, std::static_pointer_cast<Item>(plate));
  // Instantiating shows that the name written as text leads to the registered builder; the object
  // it makes can then be found in the world under the template's name.
  ASSERT_NE(pack->spawn.Instantiate(world, {1, 0, 0}), nullptr);
  EXPECT_NE(world.Find("TestCrate"), nullptr);

  // These reasons must match in full. VALUE is literal text in the message, standing where the
  // rejected input would be.
  struct Bad {
    const char* path;
    const char* text;
    const char* reason;
  } bad[] = {
      {"health", "{currentValue: 1}", "health is a record: set its fields one by one"},
      {"slots", "[]", "slots is an array: set its elements one by one"},
      {"slots.size", "3", "slots.size is read only"},
      {"health.currentValue", "lots", "VALUE is not a float"},
      {"points[0]", "(1, 2)", "VALUE is not a vec3"},
      {"favourite", "Pear", "no Item asset named Pear"},
      {"slots[0].item", "Plate2", "no Item asset named Plate2"},
      {"friends[0]", "Nobody", "no object named Nobody"},
      {"spawn", "Castle", "no template named Castle"},
      {"weightLabel", "3", "weightLabel is read only"},
  };
  for (const Bad& b : bad) {
    std::string why;
    auto t = Resolve(b.path);
    // Even the read-only paths resolve, so the refusal has to come from SetFromText and not from
    // Resolve.
    ASSERT_TRUE(t) << b.path;
    const std::string before = t->Print();
    EXPECT_FALSE(t->SetFromText(b.text, &why)) << b.path;
    EXPECT_EQ(why, b.reason) << b.path;
    // A failed write must leave the old value whole; for example (1, 2) must not overwrite the
    // first two components of points[0].
    EXPECT_EQ(t->Print(), before) << b.path << " is unchanged";
  }
}

TEST_F(FieldPathTest, OperationsTakeAssetsByNameAndReturnArraysAsText) {
  const OperationInfo* weigh = pack->Type()->FindOperation("Weigh");
  ASSERT_NE(weigh, nullptr);
  // There is one parser for each parameter, turning script text into the value that the call
  // takes.
  ASSERT_EQ(weigh->parsers.size(), 1u);
  std::string why;
  EXPECT_FALSE(weigh->parsers[0]("Pear", &world, &why));
  EXPECT_EQ(why, "no Item asset named Pear");
  auto arg = weigh->parsers[0]("Plate", &world, &why);
  ASSERT_TRUE(arg);
  // The parsed argument holds an Armour where Weigh expects an Item, so this also covers passing a
  // derived asset; its weight is the 12 set in SetUp.
  Value args[] = {*arg};
  world.CallOperation(*pack, "Weigh", args);
  EXPECT_EQ(pack->lastWeight, 12);

  pack->note = std::make_shared<Note>(Note{"", {1, 2}});
  EXPECT_EQ(world.CallOperation(*pack, "Marks", {})->ToString(), "[1, 2]");
}

TEST_F(FieldPathTest, ACycleOfSharedRecordsStillPrints) {
  auto first = std::make_shared<Link>();
  // The second link points back to the first, so following next from either one has no end.
  first->next = std::make_shared<Link>(Link{1, first});
  const std::string printed = PrintShaped(first.get(), *ShapeOf<Link>());
  first->next->next.reset();  // break the cycle so that both are freed
  // Using rfind with position 0 is a starts-with test. The expected text enters the first link
  // twice, so printing is not cut at the first repeat.
  EXPECT_EQ(printed.rfind("{id: 0, next: {id: 1, next: {id: 0, ", 0), 0u) << printed;
  EXPECT_NE(printed.find("..."), std::string::npos);
}

TEST(AssetRegistryTest, FindsByTypeAndNameAndReplacesTheSameTypeAndName) {
  // This test does not use the fixture, so it has to empty the registry itself, here and again at
  // the end.
  AssetRegistry::Clear();
  // The parameter is auto so that the pointer keeps its concrete type, which the comparisons below
  // rely on.
  auto make = [](auto asset, const char* name) {
    asset->name = name;
    AssetRegistry::Add(asset);
    return asset;
  };
  // Keeping the replaced asset in a variable keeps it alive, so the new Apple cannot reuse its
  // address and the pointer comparison below is meaningful.
  auto oldApple = make(std::make_shared<Item>(), "Apple");
  auto apple = make(std::make_shared<Item>(), "Apple");  // replaces the first
  auto appleRecipe = make(std::make_shared<Recipe>(), "Apple");
  auto plate = make(std::make_shared<Armour>(), "Plate");
  AssetRegistry::Add(std::shared_ptr<Item>());  // ignored

  EXPECT_EQ(AssetRegistry::Find<Item>("Apple"), apple);
  EXPECT_EQ(AssetRegistry::Find<Recipe>("Apple"), appleRecipe);
  EXPECT_EQ(AssetRegistry::Find<Item>("Plate"), plate) << "a derived asset is found as its base";
  // The match works towards bases only: an Armour is found as an Item, but a plain Item is not
  // found as an Armour.
  EXPECT_EQ(AssetRegistry::Find<Armour>("Apple"), nullptr);
  EXPECT_EQ(AssetRegistry::Find<Recipe>("Plate"), nullptr);
  EXPECT_EQ(AssetRegistry::Names<Item>(), (std::vector<std::string>{"Apple", "Plate"}));
  // An Item and a Recipe are both called Apple, yet the name is listed once.
  EXPECT_EQ(AssetRegistry::Names<Asset>(), (std::vector<std::string>{"Apple", "Plate"}));
  // Three remain: the second Item Apple, the Recipe Apple and the Plate. The replaced Apple and
  // the null pointer add nothing.
  EXPECT_EQ(AssetRegistry::All().size(), 3u);
  AssetRegistry::Clear();
  EXPECT_EQ(AssetRegistry::Find<Item>("Apple"), nullptr);
}

}  // namespace
