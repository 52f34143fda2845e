// The window way to run frames: an SDL2 window with an OpenGL 3.3 core context and Dear ImGui, frames as long
// as real time, window events fed into the world's input map and the UI system, and screenshots as PNG files.
//
// Input: keys by their lower-case names ("a", "space", "left shift", "escape", "return", "left"...), the mouse
// buttons as pointer buttons 0, 1, 2, pointer motion, fingers as touches, and SDL game controllers in the input
// map's slots; the input map's binding table turns them into the named buttons and axes (input_bindings.h).
// "Mouse ScrollWheel" is a tenth per wheel notch. The pointer is locked (SDL's relative mode) and shown or hidden
// as the input map's cursor state asks. When vertical sync is off or cannot be set, frames are capped at maxFps
// by sleeping between them. The 3D scene is drawn at the render scale asked for; left at 0, at full size on a
// graphics card and at half size on a software renderer, whose frames are nearly all pixel lighting; such a
// renderer also runs at 30 frames a second unless a cap is asked for.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/device/device.h"

namespace veloria {

class World;

/// Options of a windowed run.
struct WindowOptions {
  int width = 1280;   ///< window width in pixels
  int height = 720;   ///< window height in pixels
  bool vsync = true;  ///< wait for the display's vertical sync
  int maxFps = 60;    ///< frame-rate cap when vertical sync is off or unavailable (0: uncapped; below 0: 60, or
                      ///< 30 on a software renderer whatever the sync)
  float renderScale = 0;  ///< the 3D scene's size as a share of the window's (0: chosen for the renderer)
  long long frames = -1;       ///< frames to run after the script; -1: until the window is closed
  std::string screenshotPath;  ///< a PNG of the window written after the last frame (empty: none)
  std::string scriptPath;      ///< input script (the headless command table), frames stepped in real time
  std::string title = "Veloria";  ///< window title
};

/// Runs the world in a window; returns the process exit code (0 done, 1 failed expectation, 2 bad script or
/// screenshot path, 4 the window could not be opened).
int RunWindow(World& world, const WindowOptions& options, std::ostream& out);

/// The desktop clipboard through SDL; usable while a window runs.
class SdlClipboard final : public Clipboard {
 public:
  /// The clipboard's text, empty when it holds none.
  std::string Get() const override;
  /// Puts text on the clipboard.
  void Set(std::string_view text) override;
};

}  // namespace veloria
