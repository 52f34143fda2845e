// The registry: fields and operations by name, inheritance, value printing and parsing.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

// Registers two small behaviours, one derived from the other, and reaches their members by name
// instead of through C++ types. A lookup on the derived type falls back to its base, and values
// pass through Value, which converts to and from text. The second test checks that conversion on
// its own, without a world.
class Base : public Behaviour {
 public:
  int hits = 0;
  void Hit() { ++hits; }
};
class Derived : public Base {
 public:
  float speed = 0.1f;
  std::string title = "x";
  glm::vec3 spot{1, 2.5f, -3};
  Ref<SceneObject> target;
  bool armed = false;
  int Add(int a, int b) { return a + b; }
};
// The second argument names the base type, which links the lookups: Derived below doesn't list
// hits or Hit, yet both are found through it.
VELORIA_REGISTER(Base, Behaviour) {
  type.Field("hits", &Base::hits);
  type.Op("Hit", &Base::Hit);
}
VELORIA_REGISTER(Derived, Base) {
  type.Field("speed", &Derived::speed);
  type.Field("title", &Derived::title);
  type.Field("spot", &Derived::spot);
  type.Field("target", &Derived::target);
  type.Field("armed", &Derived::armed);
  type.Op("Add", &Derived::Add);
}

TEST(RegistryTest, FieldsAndOperationsByName) {
  Log::SetEchoToStderr(false);
  World world;
  SceneObject& o = world.CreateObject("o");
  Derived& d = o.AddComponent<Derived>();
  const TypeInfo* type = d.Type();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->name, "Derived");
  ASSERT_NE(type->FindField("hits"), nullptr) << "base fields are found through the derived type";
  // An object's component also answers to the name of a base type.
  EXPECT_EQ(o.GetComponentByTypeName("Base"), &d);

  struct Row {
    const char* field;
    const char* printed;
  } rows[] = {{"speed", "0.1"}, {"title", "x"}, {"spot", "(1, 2.5, -3)"}, {"target", "none"}, {"armed", "false"}};
  // The float 0.1f is not exactly 0.1, so printing has to give the short form and not the widened
  // digits. An unset reference prints as "none", and a set one as its object's name.
  for (const Row& r : rows) EXPECT_EQ(type->FindField(r.field)->get(d).ToString(), r.printed) << r.field;

  d.target = Ref<SceneObject>(o);
  EXPECT_EQ(type->FindField("target")->get(d).ToString(), "o");
  type->FindField("speed")->set(d, *ParseValue("2.25", ValueType::Float));
  // 2.25 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(d.speed, 2.25f);

  Value args[] = {Value(2), Value(40)};
  EXPECT_EQ(world.CallOperation(d, "Add", args)->ToString(), "42");
  world.CallOperation(d, "Hit", {});
  EXPECT_EQ(d.hits, 1);
  // An unknown operation gives an empty optional.
  EXPECT_FALSE(world.CallOperation(d, "Missing", {}).has_value());

  // The factory makes a component that belongs to no object; the unique_ptr owns it and frees it
  // at the end of the test.
  std::unique_ptr<Component> made = Registry::Find("Derived")->factory();
  EXPECT_NE(dynamic_cast<Derived*>(made.get()), nullptr);
}

TEST(ValueTest, ParseTable) {
  struct Row {
    const char* text;
    ValueType type;
    bool ok;
    // Left empty for refused rows, where it is never compared.
    const char* printed;
  } rows[] = {
      {"true", ValueType::Bool, true, "true"},    {"yes", ValueType::Bool, false, ""},
      {"-12", ValueType::Int, true, "-12"},       {"1.5", ValueType::Int, false, ""},
      {"0.30000001", ValueType::Float, true, "0.3"}, {"abc", ValueType::Float, false, ""},
      {"(1, 2, 3)", ValueType::Vec3, true, "(1, 2, 3)"}, {"(1, 2)", ValueType::Vec3, false, ""},
      {"hello world", ValueType::String, true, "hello world"},
  };
  // A text must fit its type as a whole: "1.5" is refused as an Int, not cut to 1. "0.30000001"
  // lands on the same float as 0.3 and so prints as "0.3".
  for (const Row& r : rows) {
    auto v = ParseValue(r.text, r.type);
    EXPECT_EQ(v.has_value(), r.ok) << r.text;
    if (v && r.ok) {
      EXPECT_EQ(v->ToString(), r.printed) << r.text;
    }
  }
  EXPECT_EQ(Value(1e21).ToString(), "1e+21");
  // Negative zero loses its sign in print.
  EXPECT_EQ(Value(-0.0f).ToString(), "0");
}

}  // namespace
