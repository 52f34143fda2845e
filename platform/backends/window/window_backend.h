// The window way to run frames: an SDL2 window with an OpenGL 3.3 core context and Dear ImGui, frames as long
// as real time, window events fed into the world's input map and the UI system, and screenshots as PNG files.
//
// Input names: keys by their lower-case names ("a", "space", "left shift", "escape", "return", "left"...);
// "Horizontal" and "Vertical" from WASD and the arrow keys (or the first controller's stick); "Mouse X" and
// "Mouse Y" are a tenth of the pixels moved this frame (up positive); "Mouse ScrollWheel" a tenth per notch;
// "Fire1", "Fire2", "Fire3" are the left, right and middle mouse buttons; "Jump" is space, "Sprint" left
// shift, "Submit" return and "Cancel" escape. Controller n (from 1) moves "Joy{n}Axis1X"/"Joy{n}Axis1Y" with its
// left stick (up positive).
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
