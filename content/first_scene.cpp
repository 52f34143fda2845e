// The scene the game starts on.
#include "platform/core/world.h"

namespace veloria {
namespace {
const bool s_first = (SceneRegistry::SetFirstScene("Start"), true);
}
}  // namespace veloria
