// SDL game controller events into the input map's controller slots.
#include "platform/backends/window/sdl_controllers.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace veloria {
namespace {

constexpr std::string_view kTag = "input";

bool IsStick(int axis) { return axis <= SDL_CONTROLLER_AXIS_RIGHTY; }

// Sint16 reaches -32768, which divides to just under -1, hence the clamp. The dead zone cuts
// without rescaling: a raw 3000 (0.09) reads 0, while 8000 stays 0.24. Triggers come after the
// sticks in SDL's axis order and skip it.
float AxisValue(int axis, Sint16 raw) {
  float v = std::clamp(float(raw) / 32767.f, -1.f, 1.f);
  if (IsStick(axis) && std::abs(v) < SdlControllers::kStickDeadZone) v = 0;
  return v;
}

}  // namespace

SdlControllers::SdlControllers(Input& input) : m_input(input) {}

SdlControllers::~SdlControllers() { CloseAll(); }

// The index in m_open is also the input map's slot number. Empty entries are skipped because their
// instance is -1, the same value SDL returns for an invalid device index.
int SdlControllers::SlotOf(int instance) const {
  for (size_t i = 0; i < m_open.size(); ++i)
    if (m_open[i].controller && m_open[i].instance == instance) return int(i);
  return -1;
}

int SdlControllers::OpenCount() const {
  return int(std::count_if(m_open.begin(), m_open.end(), [](const Open& o) { return o.controller != nullptr; }));
}

void SdlControllers::OpenAttached() {
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
    if (SDL_IsGameController(i)) OpenDevice(i);
}

void SdlControllers::OpenDevice(int deviceIndex) {
  // The same controller can arrive both from OpenAttached and from SDL's attached event, so one
  // that already holds a slot is left alone.
  if (SlotOf(SDL_JoystickGetDeviceInstanceID(deviceIndex)) >= 0) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) {
    Log::Warning(std::string("cannot open a game controller: ") + SDL_GetError(), kTag);
    return;
  }
  const int instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (SlotOf(instance) >= 0) {  // opened twice under another device index: SDL counts opens
    SDL_GameControllerClose(controller);
    return;
  }
  const char* sdlName = SDL_GameControllerName(controller);
  const std::string name = sdlName ? sdlName : "game controller";
  const int slot = m_input.FreeControllerSlot();
  // The slot has to be free in this table too, or the assignment below would overwrite an open
  // handle. The negative test comes first because slot is then used as an index.
  if (slot < 0 || m_open[size_t(slot)].controller) {
    Log::Warning("game controller " + name + " ignored: all " + std::to_string(Input::kMaxControllers) +
                     " controller slots are taken",
                 kTag);
    SDL_GameControllerClose(controller);
    return;
  }
  m_input.ConnectController(slot, name);
  m_open[size_t(slot)] = {controller, instance};
  // SDL's events report changes only, so the current state is copied once: a button already held
  // when the controller attaches reads as pressed straight away.
  for (int b = 0; b < Input::kControllerButtons; ++b)
    m_input.SetControllerButton(slot, b, SDL_GameControllerGetButton(controller, SDL_GameControllerButton(b)) != 0);
  for (int a = 0; a < Input::kControllerAxes; ++a)
    m_input.SetControllerAxis(slot, a, AxisValue(a, SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(a))));
  Log::Info("game controller " + name + " attached as controller " + std::to_string(slot + 1), kTag);
}

void SdlControllers::Close(int slot) {
  Open& open = m_open[size_t(slot)];
  if (!open.controller) return;
  SDL_GameControllerClose(open.controller);
  open = {};
  m_input.DisconnectController(slot);
}

void SdlControllers::CloseAll() {
  for (int slot = 0; slot < int(m_open.size()); ++slot) Close(slot);
}

bool SdlControllers::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    // For an attached event SDL puts a device index in which; for the removed, button and axis
    // events it is the instance id that SlotOf looks up.
    case SDL_CONTROLLERDEVICEADDED: OpenDevice(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (const int slot = SlotOf(e.cdevice.which); slot >= 0) {
        // The name is read before Close, which disconnects the slot in the input map.
        Log::Info("game controller " + m_input.ControllerName(slot) + " removed from controller " +
                      std::to_string(slot + 1),
                  kTag);
        Close(slot);
      }
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const int slot = SlotOf(e.cbutton.which); slot >= 0)
        m_input.SetControllerButton(slot, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (const int slot = SlotOf(e.caxis.which); slot >= 0)
        m_input.SetControllerAxis(slot, e.caxis.axis, AxisValue(e.caxis.axis, e.caxis.value));
      return true;
    default: return false;
  }
}

}  // namespace veloria
