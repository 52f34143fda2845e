// SDL game controllers fed into the input map: a controller is opened when SDL reports it attached and takes the
// lowest free slot, its buttons and axes follow SDL's controller events, and it is closed and its slot freed when
// it is removed. The window backend runs one over its event loop; anything that initialises SDL's game
// controller subsystem can run one without a window.
#pragma once

#include <array>

#include "platform/core/input.h"

union SDL_Event;
struct _SDL_GameController;

namespace veloria {

/// The open SDL game controllers and their input slots.
class SdlControllers {
 public:
  /// Stick values closer to the centre than this read 0.
  static constexpr float kStickDeadZone = 0.15f;

  /// Feeds the input map; SDL's game controller subsystem must be initialised while this lives.
  explicit SdlControllers(Input& input);
  /// Closes every controller and frees its slot.
  ~SdlControllers();
  SdlControllers(const SdlControllers&) = delete;
  SdlControllers& operator=(const SdlControllers&) = delete;

  /// Opens every attached game controller that is not open yet (SDL may have reported them before this lived).
  void OpenAttached();
  /// Handles a controller event (attached, removed, button, axis); false for any other event.
  bool HandleEvent(const SDL_Event& event);
  /// Closes every controller and frees its slot (releasing its buttons).
  void CloseAll();
  /// Number of open controllers.
  int OpenCount() const;

 private:
  struct Open {
    _SDL_GameController* controller = nullptr;
    int instance = -1;
  };
  void OpenDevice(int deviceIndex);
  void Close(int slot);
  int SlotOf(int instance) const;

  Input& m_input;
  std::array<Open, Input::kMaxControllers> m_open{};
};

}  // namespace veloria
