// The window backend under a virtual X server: SDL events into the input map and the widgets, a click that
// reaches a button, text typed into a field, mouse look while the right button is held, the pointer lock, and
// screenshots that show widgets, painting, sprites and a held touch stick the right way up.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/backends/window/window_backend.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/painter.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_system.h"

using namespace veloria;

namespace {

// Runs a test's step on every frame, counting from 1.
class Driver : public Behaviour {
 public:
  // May be left empty, in which case frames pass without a callback and the counter below stays at
  // 0.
  std::function<void(int)> step;
  int frame = 0;
  void OnFrame() override {
    if (step) step(++frame);
  }
};

// Paints a filled circle.
class Dot : public Behaviour, public Paintable {
 public:
  // Counted in pixels from the bottom left of the screen: the screenshot test finds the dot
  // painted at (900, 500) on the 500th row from the bottom.
  glm::vec2 center{0};
  float radius = 10;
  glm::vec4 color{0, 1, 0, 1};
  void OnPaint(Painter& p) override { p.Circle(center, radius, color); }
};

// Finds the window through the GL context current on this thread, so the helpers below work only
// while RunWindow has its window open. The tests therefore call them from inside a driver step.
SDL_Window* TheWindow() { return SDL_GL_GetCurrentWindow(); }

// SDL copies the event into its queue, so passing a local is fine. A result of 1 means queued; 0
// means an event filter dropped it, and a negative value is an error. A failed assertion here
// leaves only this helper, and the calling step carries on.
void Push(SDL_Event e) {
  e.common.timestamp = SDL_GetTicks();
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Takes window pixels counted from the top, as SDL does. A pushed event does not move SDL's own
// pointer, which is why the clicking tests warp the mouse to the same spot first.
void PushMouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(TheWindow());
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  Push(e);
}

// The position and the relative movement are independent fields and nothing here makes them agree,
// so a caller must pass a matching pair. A negative dy is upward movement.
void PushMotion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(TheWindow());
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  Push(e);
}

// The scancode is looked up from the keycode through the current layout, so both ways of naming
// the key agree. Modifiers are not tracked between calls: each event carries just the mod passed
// in.
void PushKey(bool down, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(TheWindow());
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  e.key.keysym.mod = mod;
  Push(e);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    // The canvas has to exist before any call to At, which makes its objects children of it.
    canvas = &world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    driver = &world.CreateObject("Driver").AddComponent<Driver>();
  }
  // Places a rectangle with its lower left corner at min, in canvas units that the tests use as
  // pixels, y upward. The object comes back so that the caller can add the widget: min (100, 100)
  // with size (200, 100) covers 100..300 by 100..200.
  SceneObject& At(const char* name, glm::vec2 min, glm::vec2 size) {
    SceneObject& o = world.CreateObject(name, canvas);
    o.AddComponent<RectPlacement>().Place({0, 0}, min, size);
    return o;
  }
  // Returns only when the run is over, so whatever must happen in between belongs in driver->step
  // or in the script. The script tests pass 0 frames and leave the length to the script's own
  // frames line.
  int Run(long long frames, const std::string& script = {}) {
    WindowOptions options;
    options.frames = frames;
    // Without vsync a frame does not wait for the display to refresh.
    options.vsync = false;
    options.scriptPath = script;
    return RunWindow(world, options, out);
  }

  // Declared before the two systems that are built on it, so it is constructed first and destroyed
  // last. Reordering these members would hand the systems a world that does not exist yet.
  World world;
  UiSystem ui{world};
  PaintSystem paint{world};
  SceneObject* canvas = nullptr;
  Driver* driver = nullptr;
  std::ostringstream out;
};

TEST_F(WindowTest, AClickDrivenBySdlEventsReachesAButton) {
  // Canvas rect 100..300 x 100..200: its middle is window pixel (200, 720 - 1 - 150) counted from the top.
  Button& button = At("Button", {100, 100}, {200, 100}).AddComponent<Button>();
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });
  // Starts at a position that is off the screen, so the final comparison fails if the frame 4 step
  // never sampled the pointer.
  glm::vec2 pointer{-1};
  bool fire1 = false, pointerHeld = false;
  driver->step = [&](int frame) {
    // Events pushed during a step are read from the input map one frame later, hence the press in
    // frame 3 and the look at it in frame 4.
    if (frame == 3) {
      SDL_WarpMouseInWindow(TheWindow(), 200, 569);
      PushMouseButton(true, 200, 569);
    }
    if (frame == 4) {
      // Sampled before the release is queued, while the button is still down. The window row 569
      // comes back flipped: 720 - 1 - 569 = 150.
      pointer = world.input().pointerPosition;
      fire1 = world.input().GetButton("Fire1");
      pointerHeld = world.input().GetPointerButton(0);
      PushMouseButton(false, 200, 569);
    }
  };
  // Eight frames leave several after the release pushed in frame 4, so the click has been
  // delivered by the time the count is checked.
  ASSERT_EQ(Run(8), 0) << out.str();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(pointer, glm::vec2(200, 150));
  EXPECT_FALSE(fire1) << "a press on the UI is the UI's, not the game's";
  // Taken in the same frame as fire1: the raw pointer state still shows the press although the
  // game's button does not.
  EXPECT_TRUE(pointerHeld);
  EXPECT_FALSE(world.input().GetButton("Fire1"));
}

TEST_F(WindowTest, KeysTextMouseAndControllersFeedTheInputMap) {
  TextInput& field = At("Field", {100, 300}, {300, 40}).AddComponent<TextInput>();
  std::vector<std::string> ended;
  field.onEndEdit.AddListener([&](const std::string& text) { ended.push_back(text); });
  // Booleans are stored as 1 and 0 beside the axis values, so that one table at the end can check
  // them all.
  std::map<std::string, float> seen;
  std::string typed, clipboard;
  SDL_Joystick* pad = nullptr;
  bool padClosed = false;
  driver->step = [&](int frame) {
    Input& in = world.input();
    // The field must have focus before the text event of frame 2 arrives. Writing through the SDL
    // clipboard and reading through the UI system shows that during a run both are the same
    // clipboard.
    if (frame == 1) {
      field.Activate();
      SdlClipboard().Set("from the clipboard");
      clipboard = ui.GetClipboard().Get();
    }
    // This whole batch is queued in one frame and sampled together in frame 3. Horizontal comes
    // from the d key and Vertical from the controller's stick, as no key for the vertical axis is
    // pressed.
    if (frame == 2) {
      PushKey(true, SDLK_d);
      PushKey(true, SDLK_LSHIFT, KMOD_LSHIFT);
      SDL_Event text{};
      text.type = SDL_TEXTINPUT;
      text.text.windowID = SDL_GetWindowID(TheWindow());
      // Two characters in three bytes of UTF-8, the second taking two bytes. The single Backspace
      // sent later must remove that whole character and leave "h", not half of it.
      std::strcpy(text.text.text, "h\xC3\xA9");
      Push(text);
      // Mouse motion turns the view while the right button is held.
      PushMouseButton(true, 640, 100, SDL_BUTTON_RIGHT);
      // The expected table holds the scale and the sign: 30 pixels to the right read as Mouse X 3,
      // and 10 pixels upward, given as -10, read as Mouse Y 1.
      PushMotion(640, 100, 30, -10);
      // A finger a quarter of the way across and down the window.
      SDL_Event finger{};
      finger.type = SDL_FINGERDOWN;
      finger.tfinger.fingerId = 5;
      // Finger coordinates are fractions of the window counted from the top left. With 1280 x 720
      // this becomes x = 0.25 * 1280 = 320 and, flipped, y = 0.75 * 720 = 540.
      finger.tfinger.x = 0.25f;
      finger.tfinger.y = 0.25f;
      Push(finger);
      // A controller attached with its stick pushed all the way up: opened by the window at the next poll.
      const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                   SDL_CONTROLLER_BUTTON_MAX, 0);
      // A failed assertion inside the lambda returns from this step alone and the run goes on,
      // which is why later steps must cope with pad still being null.
      ASSERT_GE(device, 0) << SDL_GetError();
      pad = SDL_JoystickOpen(device);
      ASSERT_NE(pad, nullptr) << SDL_GetError();
      // SDL's vertical stick axis is negative upward, so full deflection up is -32767, and the
      // input map is expected to turn it into +1.
      ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32767), 0) << SDL_GetError();
    }
    if (frame == 3) {
      seen["Horizontal"] = in.GetAxis("Horizontal");
      seen["Vertical"] = in.GetAxis("Vertical");
      seen["Joy1Axis1Y"] = in.GetAxis("Joy1Axis1Y");
      seen["Mouse X"] = in.GetAxis("Mouse X");
      seen["Mouse Y"] = in.GetAxis("Mouse Y");
      seen["Sprint"] = in.GetButton("Sprint");
      seen["Fire2"] = in.GetButton("Fire2");
      seen["d down"] = in.GetKeyDown("d");
      seen["left shift"] = in.GetKey("left shift");
      const std::vector<Touch> touches = in.Touches();
      seen["touches"] = float(touches.size());
      // The count is recorded first, so with no touch the table reports it instead of this step
      // indexing an empty vector.
      if (!touches.empty()) {
        seen["finger id"] = float(touches[0].id);
        seen["finger x"] = touches[0].position.x;
        seen["finger y"] = touches[0].position.y;
        seen["finger began"] = touches[0].began;
      }
      // Saved before the Backspace is queued: typed keeps both characters while field.text ends as
      // "h". The Return that follows ends the edit with that shorter text and takes the focus
      // away.
      typed = field.text;
      PushKey(true, SDLK_BACKSPACE);
      PushKey(false, SDLK_d);
      PushKey(false, SDLK_LSHIFT);
      PushKey(true, SDLK_RETURN);
      // The order matters: the button is released before the motion is queued, so the 20 pixels
      // that follow no longer turn the view and Mouse X reads 0 in frame 4.
      PushMouseButton(false, 640, 100, SDL_BUTTON_RIGHT);
      PushMotion(660, 100, 20, 0);
    }
    if (frame == 4) {
      seen["Horizontal after"] = in.GetAxis("Horizontal");
      seen["Mouse X free"] = in.GetAxis("Mouse X");
      seen["Sprint after"] = in.GetButton("Sprint");
      if (pad) SDL_JoystickClose(pad);  // the window's own handle stays open until the window closes
      padClosed = pad != nullptr;
      // Cursor changes made in a step reach SDL by the next one, so each of the following frames
      // checks the request of the frame before and then makes its own.
      in.cursor.lockState = CursorLockMode::Locked;
    }
    if (frame == 5) {
      seen["relative mode"] = SDL_GetRelativeMouseMode() == SDL_TRUE;
      seen["cursor shown"] = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
      // Unlocked but still hidden. Frame 6 must then see relative mode off and the cursor off,
      // which shows that the two settings act separately.
      in.cursor = CursorState{CursorLockMode::None, false};
    }
    if (frame == 6) {
      seen["relative mode freed"] = SDL_GetRelativeMouseMode() == SDL_TRUE;
      seen["cursor shown freed"] = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
      in.cursor.visible = true;
    }
    if (frame == 7) seen["cursor shown again"] = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
  };
  ASSERT_EQ(Run(8), 0) << out.str();
  EXPECT_TRUE(padClosed);
  EXPECT_EQ(clipboard, "from the clipboard");
  EXPECT_EQ(typed, "h\xC3\xA9");
  EXPECT_EQ(field.text, "h");
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(ended, std::vector<std::string>{"h"});
  const std::map<std::string, float> expected{
      {"Horizontal", 1},     {"Vertical", 1},          {"Joy1Axis1Y", 1},           {"Mouse X", 3},
      {"Mouse Y", 1},        {"Sprint", 1},            {"Fire2", 1},                {"d down", 1},
      {"left shift", 1},     {"Horizontal after", 0},  {"Mouse X free", 0},         {"Sprint after", 0},
      {"relative mode", 1},  {"cursor shown", 0},      {"relative mode freed", 0},  {"cursor shown freed", 0},
      {"cursor shown again", 1}, {"touches", 1},              {"finger id", 5},            {"finger x", 320},
      {"finger y", 540},         {"finger began", 1}};
  for (const auto& [name, value] : expected) EXPECT_FLOAT_EQ(seen[name], value) << name;
}

TEST_F(WindowTest, ScreenshotShowsWidgetsAndPaintingTheRightWayUp) {
  Button& button = At("Red", {100, 100}, {200, 100}).AddComponent<Button>();
  // Both colours are set so that the sampled pixel stays pure red even if the pointer happens to
  // rest on the button.
  button.normalColor = button.hoverColor = {1, 0, 0, 1};
  button.cornerRadius = 0;
  At("Caption", {400, 600}, {400, 60}).AddComponent<Label>().text = "<b>Bold</b> and <color=#66ddff>blue</color>";
  Dot& dot = world.CreateObject("Dot").AddComponent<Dot>();
  dot.center = {900, 500};
  dot.radius = 60;

  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("veloria-window-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string shot = (dir / "shot.png").string();
  const std::string script = (dir / "shot.script").string();
  // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
  // and closed before Run opens it.
  std::ofstream(script) << "frames 3\nscreenshot " << shot << "\nexpect Red Button interactable true\n";
  ASSERT_EQ(Run(0, script), 0) << out.str();

  int w = 0, h = 0, n = 0;
  // Asking for 4 channels gives four bytes a pixel whatever the file holds, and the offsets below
  // rely on that.
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 720);
  auto at = [&](int x, int yFromBottom) {
    // The image is stored from the top row down, so the row is flipped: 150 from the bottom is row
    // 569.
    const unsigned char* p = pixels + (size_t(720 - 1 - yFromBottom) * 1280 + size_t(x)) * 4;
    return glm::ivec4(p[0], p[1], p[2], p[3]);
  };
  EXPECT_EQ(at(200, 150), glm::ivec4(255, 0, 0, 255)) << "the button, counted from the bottom";
  // Row 570 from the bottom is where the button's middle would land in a flipped image. The pixel
  // at (20, 20) lies clear of everything drawn and stands for the background.
  EXPECT_EQ(at(200, 720 - 150), at(20, 20)) << "nothing where an upside-down button would be";
  const glm::ivec4 green = at(900, 500);
  EXPECT_EQ(green, glm::ivec4(0, 255, 0, 255)) << "the painted dot";
  EXPECT_EQ(at(900, 220), at(20, 20));
  std::set<uint32_t> colours;
  for (int i = 0; i < w * h; ++i) {
    uint32_t c;
    // Packs the four channel bytes into one value that the set can compare; copying avoids any
    // demand on the alignment of the pixel buffer.
    std::memcpy(&c, pixels + size_t(i) * 4, 4);
    colours.insert(c);
  }
  EXPECT_GT(colours.size(), 20u) << "anti-aliased text and edges";
  stbi_image_free(pixels);
  std::filesystem::remove_all(dir);
}

TEST_F(WindowTest, AFullScreenImageReachesEveryEdgeOfTheScreen) {
  SceneObject& cover = world.CreateObject("Cover", canvas);
  cover.AddComponent<RectPlacement>().Stretch();
  cover.AddComponent<Image>().color = {0, 0, 1, 1};

  const auto dir = std::filesystem::temp_directory_path() / ("veloria-window-edge-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string shot = (dir / "shot.png").string();
  const std::string script = (dir / "shot.script").string();
  std::ofstream(script) << "frames 2\nscreenshot " << shot << "\n";
  ASSERT_EQ(Run(0, script), 0) << out.str();
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 720);
  // Rows count from the top here without a flip, which makes no difference to a cover of one
  // colour. The points are the middle of each edge and two opposite corners, with 1279 and 719
  // being the last column and row.
  for (const glm::ivec2 p : {glm::ivec2(0, 360), glm::ivec2(1279, 360), glm::ivec2(640, 0), glm::ivec2(640, 719),
                             glm::ivec2(0, 0), glm::ivec2(1279, 719)}) {
    const unsigned char* px = pixels + (size_t(p.y) * 1280 + size_t(p.x)) * 4;
    EXPECT_EQ(glm::ivec4(px[0], px[1], px[2], px[3]), glm::ivec4(0, 0, 255, 255)) << "at " << p.x << ", " << p.y;
  }
  stbi_image_free(pixels);
  std::filesystem::remove_all(dir);
}

TEST_F(WindowTest, SpritesAndTheHeldStickAreDrawn) {
  // A 2 x 2 texture: red and green along the bottom row, blue and white along the top.
  auto texture = std::make_shared<Texture>(2, 2);
  // Point filtering keeps the four texels from blending. Stretched over 200 x 200, each becomes a
  // 100 x 100 block whose middle has exactly the texel's colour.
  texture->filterMode = FilterMode::Point;
  texture->SetPixel(0, 0, {1, 0, 0, 1});
  texture->SetPixel(1, 0, {0, 1, 0, 1});
  texture->SetPixel(0, 1, {0, 0, 1, 1});
  texture->SetPixel(1, 1, {1, 1, 1, 1});
  texture->Apply();
  std::shared_ptr<Sprite> sprite = Sprite::Create("Quadrants", texture);
  At("Whole", {100, 100}, {200, 200}).AddComponent<Image>().sprite = sprite;
  Image& half = At("Half", {400, 100}, {200, 200}).AddComponent<Image>();
  half.sprite = sprite;
  // Half of 200 pixels is drawn, x from 400 to 500, so the sample at 450 is inside the fill and
  // the one at 550 outside.
  half.fillAmount = 0.5f;
  TouchStick& stick = At("Stick", {700, 100}, {200, 200}).AddComponent<TouchStick>();
  // The stick's centre is window pixel (800, 720 - 1 - 200) counted from the top; dragged to its right rim.
  glm::vec2 value{-9};
  driver->step = [&](int frame) {
    // The press lands on the centre at 700 + 100 = 800. The drag in frame 4 goes 150 pixels right,
    // past the rim 100 pixels away, so the value is held at 1. No release is ever pushed, so the
    // knob is still displaced when the screenshot is taken.
    if (frame == 2) {
      SDL_WarpMouseInWindow(TheWindow(), 800, 519);
      PushMouseButton(true, 800, 519);
    }
    if (frame == 4) {
      SDL_WarpMouseInWindow(TheWindow(), 950, 519);
      PushMotion(950, 519, 150, 0);
    }
    if (frame == 6) value = stick.Value();
  };

  const auto dir = std::filesystem::temp_directory_path() / ("veloria-sprite-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string shot = (dir / "shot.png").string();
  // Filled in here instead of through Run because the picture is requested by screenshotPath and
  // not by a script.
  WindowOptions options;
  options.frames = 7;
  options.vsync = false;
  options.screenshotPath = shot;
  ASSERT_EQ(RunWindow(world, options, out), 0) << out.str();
  EXPECT_EQ(value, glm::vec2(1, 0));

  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  auto at = [&](int x, int yFromBottom) {
    const unsigned char* p = pixels + (size_t(h - 1 - yFromBottom) * size_t(w) + size_t(x)) * 4;
    return glm::ivec4(p[0], p[1], p[2], p[3]);
  };
  EXPECT_EQ(at(150, 150), glm::ivec4(255, 0, 0, 255)) << "bottom left";
  EXPECT_EQ(at(250, 150), glm::ivec4(0, 255, 0, 255)) << "bottom right";
  EXPECT_EQ(at(150, 250), glm::ivec4(0, 0, 255, 255)) << "top left";
  EXPECT_EQ(at(250, 250), glm::ivec4(255, 255, 255, 255)) << "top right";
  EXPECT_EQ(at(450, 150), glm::ivec4(255, 0, 0, 255)) << "the filled half";
  EXPECT_EQ(at(550, 150), at(20, 20)) << "nothing beyond the fill";
  EXPECT_NE(at(720, 200), at(20, 20)) << "the stick's base";
  EXPECT_NE(at(890, 200), at(720, 200)) << "the knob dragged to the right rim";
  // The middle has the same colour as the base at its left side, so the knob has moved and not
  // been drawn twice.
  EXPECT_EQ(at(800, 200), at(720, 200)) << "no knob left in the middle";
  stbi_image_free(pixels);
  std::filesystem::remove_all(dir);
}

}  // namespace

// Sends each name to a keycode and back. SDL looks names up without regard to case but returns
// capitals, as in "Left Shift", so the result is lowered before comparing it with the binding's
// own spelling.
TEST(WindowKeyNames, EveryBindableKeyIsOneTheWindowReports) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  for (const std::string& name : InputBindings::KeyNames()) {
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    ASSERT_NE(key, SDLK_UNKNOWN) << name;
    std::string back = SDL_GetKeyName(key);
    // The cast matters because tolower is undefined for a negative char.
    for (char& c : back) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(back, name);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
