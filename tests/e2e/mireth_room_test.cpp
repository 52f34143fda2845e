// Mireth's room run headless from its script: following switched on by its control, she walks to where the marker
// is put and to where a click on the floor puts it, stops short of it and rests; the talk keeps her walk going;
// a marker between the two distances leaves her destination as it was; a second run prints the same.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "run_veloria.h"

using e2e::E2eFile;
using e2e::Printed;
using e2e::PrintedVec3;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

float Across(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

TEST(MirethRoomTest, SheFollowsTheMarkerWhereverItIsPutOrClicked) {
  auto run = [](const std::string& tag) {
    return RunVeloria({"--headless", "--scene", "Veloria", "--script", E2eFile("mireth_room.script"), "--data-dir",
                       TempFolder(tag)});
  };
  const auto first = run("mireth-room1");
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(first.err.find("[error]"), std::string::npos) << first.err;
  EXPECT_EQ(first.err.find("[warning]"), std::string::npos) << first.err;

  const auto positions = Printed(first.out, "Mireth.Transform.position");
  ASSERT_EQ(positions.size(), 4u) << first.out;
  const auto markers = Printed(first.out, "FollowTarget.Transform.position");
  ASSERT_EQ(markers.size(), 2u) << first.out;
  const glm::vec3 clicked = PrintedVec3(markers[0]);
  struct Leg {
    const char* name;
    glm::vec3 from, to, marker;
  };
  const Leg legs[] = {
      {"to the marker put by the script", PrintedVec3(positions[0]), PrintedVec3(positions[1]), {-1.5f, 0, -2.5f}},
      {"to the other side, talking on the way", PrintedVec3(positions[1]), PrintedVec3(positions[2]), {2, 0, -3}},
      {"to the clicked floor", PrintedVec3(positions[2]), PrintedVec3(positions[3]), clicked},
  };
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.name);
    EXPECT_GT(Across(leg.from, leg.marker), 2.5f) << "the leg starts beyond the start distance";
    // She arrives within her stopping distance, and does not walk onto the marker.
    EXPECT_LT(Across(leg.to, leg.marker), 1.0f);
    EXPECT_GT(Across(leg.to, leg.marker), 0.3f);
  }
  // The click landed on the floor away from where the marker was; the one on the controls did not move it.
  EXPECT_GT(Across(clicked, {2, 0, -3}), 2.f);
  EXPECT_EQ(markers[0], markers[1]);
  // Between the two distances the destination stays the last one given.
  const auto dests = Printed(first.out, "Mireth.FollowAI.dest");
  ASSERT_EQ(dests.size(), 2u);
  EXPECT_EQ(dests[0], dests[1]);

  const auto second = run("mireth-room2");
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(first.out, second.out);
}

}  // namespace
