// The survival scene's check of itself: a world that lacks what the survival behaviours look up gets one error line
// naming every missing object (the end-to-end run checks that the scene as built logs no error).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/brakmoor_scene.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

std::vector<std::string> ErrorsWhile(const std::function<void()>& action) {
  std::vector<std::string> lines;
  const LogSubscription id = Log::Subscribe([&](const LogEntry& e) {
    if (e.level == LogLevel::Error) lines.push_back(e.text);
  });
  action();
  Log::Unsubscribe(id);
  return lines;
}

TEST(BrakmoorSceneTest, AWorldWithoutItsObjectsGetsOneLineNamingThemAll) {
  Log::SetEchoToStderr(false);
  World world;
  world.CreateObject("Aim");  // one of them present
  int missing = 0;
  const auto errors = ErrorsWhile([&] { missing = CheckBrakmoorScene(world); });
  ASSERT_EQ(errors.size(), 1u);
  for (const char* name : {"AttackButton", "SprintButton", "CameraButton", "Hand", "EquipPickAxePos", "EquipAxePos",
                           "EquipSwordPos", "WoodenBow", "ArrowBox", "dropPosition", "\"Player\"", "\"ItemTrigger\"",
                           "FireA", "FireB", "CrossHair", "main camera"})
    EXPECT_NE(errors[0].find(name), std::string::npos) << name << " in: " << errors[0];
  EXPECT_EQ(errors[0].find("Aim,"), std::string::npos) << "the one present is not named";
  EXPECT_EQ(missing, 16);
  world.Clear();
}

}  // namespace
