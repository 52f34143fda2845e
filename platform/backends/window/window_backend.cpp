// The window loop: SDL2 events into the input map and the UI system, one ImGui frame around every world step,
// the OpenGL draw and swap, the pointer lock the game asks for, the frame pacing (vertical sync when it really
// waits, else a cap; less in the background), screenshots read back from the frame buffer, and the screenshot
// script command.
#define GL_GLEXT_PROTOTYPES
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/backends/headless/script.h"
#include "platform/backends/window/frame_pacer.h"
#include "platform/backends/window/sdl_controllers.h"
#include "platform/backends/window/window_backend.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/media/image.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_system.h"
#include "platform/speech/speech_services.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/ui_system.h"

namespace veloria {

std::string SdlClipboard::Get() const {
  if (!SDL_HasClipboardText()) return {};
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // SDL allocates the returned text, so it is copied into out first and then released with SDL's
  // own free.
  SDL_free(text);
  return out;
}

// A string_view need not end in a null character, so it is copied into a string before SDL reads
// it as a C string.
void SdlClipboard::Set(std::string_view text) { SDL_SetClipboardText(std::string(text).c_str()); }

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
// Upper limit on one world step, in seconds: after a stall of 2 s the world advances by a third of
// a second, not by the whole gap.
constexpr double kLongestFrame = 1.0 / 3.0;

// Gives the lower-case form of SDL's key name, so "Left Shift" becomes "left shift". The cast
// matters because tolower is undefined for negative char values, which bytes of non-ASCII names
// can be.
std::string KeyName(SDL_Keycode key) {
  std::string name = SDL_GetKeyName(key);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

class WindowRun {
 public:
  WindowRun(World& world, const WindowOptions& options) : m_world(world), m_options(options) {}
  ~WindowRun() { Close(); }

  World& GetWorld() { return m_world; }
  bool Closed() const { return m_closed; }

  bool Open(std::string* error) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(kSubsystems) != 0) {
      *error = std::string("SDL: ") + SDL_GetError();
      return false;
    }
    m_sdl = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    m_window = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(1, m_options.width), std::max(1, m_options.height),
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
      *error = std::string("cannot create the window: ") + SDL_GetError();
      return false;
    }
    m_gl = SDL_GL_CreateContext(m_window);
    if (!m_gl) {
      *error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(m_window, m_gl);
    m_synced = SDL_GL_SetSwapInterval(m_options.vsync ? 1 : 0) == 0 && m_options.vsync;
    if (m_options.vsync && !m_synced)
      Log::Warning(std::string("vertical sync is not available: ") + SDL_GetError(), "window");
    SDL_DisplayMode mode{};
    m_swapWatch = SwapWatch(SDL_GetWindowDisplayMode(m_window, &mode) == 0 ? mode.refresh_rate : 0);
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!rendererName) rendererName = "an unnamed renderer";
    Log::Info(std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " + rendererName,
              "window");
    m_softwareRenderer = GlRenderer::IsSoftwareRenderer(rendererName);
    m_renderer.SetRenderScale(GlRenderer::ChooseRenderScale(m_options.renderScale, rendererName));
    if (m_renderer.RenderScale() < 1) {
      std::string line = "the 3D scene is drawn at " + std::to_string(int(std::lround(m_renderer.RenderScale() * 100))) +
                         "% of the window's size";
      if (m_options.renderScale <= 0) line += " on a software renderer (render_scale = 1 draws it at full size)";
      Log::Info(line, "window");
    }
    UpdatePacing();  // once the renderer is known: a software one has a cap of its own

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the pointer's visibility is the game's (ApplyCursor)
    ImGui::StyleColorsDark();
    UiSystem* ui = m_world.Services().ui;
    if (ui) UiSystem::LoadFonts();
    ImGui_ImplSDL2_InitForOpenGL(m_window, m_gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    m_imgui = true;

    if (ui) {
      int w = 0, h = 0;
      SDL_GetWindowSize(m_window, &w, &h);
      ui->SetScreenSize(glm::vec2(w, h));
      ui->SetClipboard(&m_clipboard);
    }
    // Game code copies through the services: while the window is open that is the desktop's clipboard.
    m_previousClipboard = m_world.Services().clipboard;
    m_world.Services().clipboard = &m_clipboard;
    m_last = SDL_GetPerformanceCounter();
    return true;
  }

  // Can run more than once, as handles and flags are reset on the way. The order matters: UI and
  // renderer objects go while the GL context still exists, ImGui's backends before its context,
  // and the controllers before their SDL subsystem is shut down. The services' clipboard is put
  // back only if it is still this window's.
  void Close() {
    if (m_world.Services().clipboard == &m_clipboard) m_world.Services().clipboard = m_previousClipboard;
    if (UiSystem* ui = m_world.Services().ui) {
      if (m_gl) ui->ReleaseDeviceObjects();
      ui->SetClipboard(nullptr);
    }
    if (m_gl) m_renderer.Release();
    if (m_imgui) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
      m_imgui = false;
    }
    m_controllers.CloseAll();
    if (m_gl) SDL_GL_DeleteContext(m_gl);
    m_gl = nullptr;
    if (m_window) SDL_DestroyWindow(m_window);
    m_window = nullptr;
    if (m_sdl) SDL_QuitSubSystem(kSubsystems);
    m_sdl = false;
  }

  // One frame of real time: events, the world's step inside an ImGui frame, the draw and the swap. Once the
  // window is closed, the world steps on without it (so a script can finish).
  void Frame() {
    const Uint64 now = SDL_GetPerformanceCounter();
    double dt = double(now - m_last) / double(SDL_GetPerformanceFrequency());
    m_last = now;
    if (!m_rendered) dt = 1.0 / 60.0;
    dt = std::clamp(dt, 1e-4, kLongestFrame);
    if (m_closed) {
      m_world.Step(1.0 / 60.0);
      return;
    }
    Pump();
    if (RenderSystem* render = m_world.Services().render) {
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(m_window, &w, &h);
      render->SetViewportSize(w, h);
    }
    ApplyCursor();
    if (m_world.Services().ui && UiSystem::UpdateFontAtlas()) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    m_world.Step(dt);
    ApplyCursor();
    DrawListeningOverlay();
    ImGui::Render();
    Render();
    SDL_GL_SwapWindow(m_window);
    m_rendered = true;
    // While vertical sync alone paces the loop, the time between swaps shows whether it really waits.
    const Uint64 swapped = SDL_GetPerformanceCounter();
    if (m_synced && m_pacer.MaxFps() <= 0 && m_lastSwap != 0)
      m_swapWatch.AddInterval(double(swapped - m_lastSwap) / double(SDL_GetPerformanceFrequency()));
    m_lastSwap = swapped;
    UpdatePacing();
    m_pacer.Wait();
    if (m_pacer.MaxFps() > 0) m_lastSwap = 0;  // a paced frame's interval says nothing about the sync
  }

  // The frame cap for the window's state: none while vertical sync holds the frames, the asked-for cap when it
  // does not, less in the background and when hidden.
  void UpdatePacing() {
    if (m_synced && m_swapWatch.SwapsDoNotWait() && !m_syncFailureLogged) {
      Log::Warning("vertical sync is set but the swaps do not wait for the display: pacing the frames instead",
                   "window");
      m_syncFailureLogged = true;
    }
    PacingState state;
    state.vsyncHolds = m_synced && !m_swapWatch.SwapsDoNotWait();
    const Uint32 flags = m_window ? SDL_GetWindowFlags(m_window) : 0;
    state.hidden = (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
    state.focused = m_focused;
    state.maxFps = m_options.maxFps;
    state.softwareRenderer = m_softwareRenderer;
    const double cap = ChooseFrameCap(state);
    if (cap == m_pacer.MaxFps()) return;
    m_pacer.SetMaxFps(cap);
    const char* why = state.hidden    ? " while the window is hidden"
                      : !state.focused ? " while the window is in the background"
                      : state.softwareRenderer && state.maxFps < 0 ? " on a software renderer (max_fps sets another cap)"
                                                                    : "";
    const std::string line = cap > 0 ? "frame rate capped at " + std::to_string(int(cap)) + " per second" + why
                                     : std::string("frame rate paced by vertical sync");
    // Each state is told once: switching windows back and forth does not fill the log.
    if (m_pacingLogged.insert(line).second) Log::Info(line, "window");
  }

  // Draws the last frame again into the back buffer and writes it as a PNG.
  bool Capture(const std::string& path, std::string* error) {
    // Makes sure there is a frame to draw again. The redraw is needed because the back buffer's
    // contents are undefined after a swap.
    if (!m_rendered) Frame();
    Render();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Blending can leave any alpha in the frame buffer; 255 keeps the PNG from having see-through
    // areas.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return WritePng(path, w, h, pixels.data(), true, error);
  }

 private:
  // While device speech recognition listens with its pop-up on: a dimmed screen and a card with the prompt text.
  void DrawListeningOverlay() {
    SpeechServices* speech = m_world.Services().speech;
    if (!speech || !speech->PopupVisible()) return;
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    draw->AddRectFilled(ImVec2(0, 0), size, IM_COL32(0, 0, 0, 110));
    const std::string prompt = speech->PopupPrompt().empty() ? "Listening..." : speech->PopupPrompt();
    // The prompt may be in any of the companion's languages: the UI font's fallbacks draw it.
    const float textSize = ImGui::GetFontSize();
    const ImVec2 text(MeasureUiText(prompt, textSize, false, false), textSize);
    const ImVec2 centre(size.x * 0.5f, size.y * 0.5f);
    const float w = std::max(text.x + 80, 260.f), h = text.y + 90;
    const ImVec2 a(centre.x - w / 2, centre.y - h / 2), b(centre.x + w / 2, centre.y + h / 2);
    draw->AddRectFilled(a, b, IM_COL32(245, 245, 250, 240), 12);
    const float pulse = 0.5f + 0.5f * std::sin(float(ImGui::GetTime()) * 4);
    draw->AddCircleFilled(ImVec2(centre.x, a.y + 30), 10 + 4 * pulse, IM_COL32(220, 60, 70, 255));
    UiSystem::DrawOverlayText(glm::vec2(centre.x - text.x / 2, a.y + 55), prompt, textSize,
                              glm::vec4(30 / 255.f, 30 / 255.f, 40 / 255.f, 1));
  }

  // Draws from the stored packet and ImGui's last draw data without stepping the world, which is
  // what lets Capture repeat a frame. Sizes here are drawable pixels; on a high-DPI display they
  // can be larger than the window size used for the pointer and the UI.
  void Render() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    // The 3D scene of the last frame's packet, then the UI on top.
    if (RenderSystem* render = m_world.Services().render) {
      m_renderer.Draw(render->Packet(), render, w, h);
      render->SetExecutedDrawCalls(m_renderer.LastDrawCalls());
    } else {
      m_renderer.Clear(0.10f, 0.11f, 0.15f, w, h);
    }
    glViewport(0, 0, w, h);
    // ImGui has no draw data before its first Render, hence the check.
    if (ImDrawData* data = ImGui::GetDrawData(); data && data->Valid) ImGui_ImplOpenGL3_RenderDrawData(data);
  }

  int WindowHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return h;
  }

  // Turns SDL's top-left origin into the input map's bottom-left one. In a window 600 high, y = 0
  // becomes 599 and y = 599 becomes 0.
  void SetPointer(int x, int y) {
    m_world.input().pointerPosition = glm::vec2(float(x), float(WindowHeight() - 1 - y));
  }

  // Keys and mouse buttons reach the named buttons through the input map's binding table.
  void OnKey(const SDL_KeyboardEvent& e, bool down) {
    Input& input = m_world.input();
    const std::string name = KeyName(e.keysym.sym);
    // Auto-repeat is kept from the input map, so a held key counts as one press, but it still
    // reaches the UI below, where a held key goes on acting.
    if (!e.repeat) input.SetKey(name, down);
    if (down)
      if (UiSystem* ui = m_world.Services().ui)
        ui->KeyPressed(name, (e.keysym.mod & KMOD_SHIFT) != 0, (e.keysym.mod & KMOD_CTRL) != 0);
  }

  void OnMouseButton(const SDL_MouseButtonEvent& e, bool down) {
    Input& input = m_world.input();
    // The position is updated before the button, so a press is registered where it happened.
    SetPointer(e.x, e.y);
    if (e.button == SDL_BUTTON_LEFT) input.SetPointerButton(0, down);
    if (e.button == SDL_BUTTON_RIGHT) input.SetPointerButton(1, down);
    if (e.button == SDL_BUTTON_MIDDLE) input.SetPointerButton(2, down);
  }

  // Fingers in window pixels, origin bottom left (SDL gives 0..1 of the window, from the top).
  void OnFinger(const SDL_TouchFingerEvent& e, bool down) {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    // In an 800 by 600 window, a touch at (0.25, 0.25) becomes (200, 450).
    m_world.input().SetTouch(int64_t(e.fingerId), glm::vec2(e.x * float(w), float(h) - e.y * float(h)), down);
  }

  // Holds the pointer to the window (relative mode) or frees it, and shows or hides it, as the game asks.
  void ApplyCursor() {
    const CursorState wanted = m_world.input().cursor;
    // SDL is called only when the request changes; m_cursorApplied forces the first call. The
    // request is stored even if locking fails, so a refusal is logged once and not retried every
    // frame.
    if (m_cursorApplied && wanted == m_cursor) return;
    const bool locked = wanted.lockState == CursorLockMode::Locked;
    if (SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE) != 0 && locked)
      Log::Warning(std::string("cannot lock the pointer to the window: ") + SDL_GetError(), "window");
    // A locked pointer is hidden whatever the game's visible flag says.
    SDL_ShowCursor(!locked && wanted.visible ? SDL_ENABLE : SDL_DISABLE);
    m_cursor = wanted;
    m_cursorApplied = true;
  }

  void Pump() {
    Input& input = m_world.input();
    UiSystem* ui = m_world.Services().ui;
    float wheel = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      switch (e.type) {
        case SDL_QUIT: m_closed = true; break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) m_closed = true;
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) m_focused = true;
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) m_focused = false;
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && ui)
            ui->SetScreenSize(glm::vec2(e.window.data1, e.window.data2));
          break;
        case SDL_KEYDOWN: OnKey(e.key, true); break;
        case SDL_KEYUP: OnKey(e.key, false); break;
        case SDL_TEXTINPUT:
          if (ui) ui->TextEntered(e.text.text);
          break;
        case SDL_MOUSEMOTION:
          SetPointer(e.motion.x, e.motion.y);
          input.AddPointerMotion(glm::vec2(float(e.motion.xrel), -float(e.motion.yrel)));
          break;
        case SDL_MOUSEBUTTONDOWN: OnMouseButton(e.button, true); break;
        case SDL_MOUSEBUTTONUP: OnMouseButton(e.button, false); break;
        case SDL_MOUSEWHEEL:
          wheel += e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f);
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION: OnFinger(e.tfinger, true); break;
        case SDL_FINGERUP: OnFinger(e.tfinger, false); break;
        default: m_controllers.HandleEvent(e); break;
      }
    }
    input.SetAxis("Mouse ScrollWheel", wheel * 0.1f);
    const bool typing = ui && ui->Focused();
    if (typing != m_typing) {
      if (typing)
        SDL_StartTextInput();
      else
        SDL_StopTextInput();
      m_typing = typing;
    }
  }

  World& m_world;
  WindowOptions m_options;
  SDL_Window* m_window = nullptr;
  SDL_GLContext m_gl = nullptr;
  bool m_sdl = false;
  bool m_imgui = false;
  bool m_closed = false;
  bool m_rendered = false;
  bool m_typing = true;  // SDL starts with text input on
  Uint64 m_last = 0;
  FramePacer m_pacer;
  SwapWatch m_swapWatch;
  bool m_synced = false;
  bool m_softwareRenderer = false;  // GL_RENDERER names a rasteriser on the CPU
  bool m_syncFailureLogged = false;
  std::set<std::string> m_pacingLogged;
  bool m_focused = true;  // until the desktop says otherwise: a new window is taken to be in front
  Uint64 m_lastSwap = 0;
  CursorState m_cursor;
  bool m_cursorApplied = false;
  // Initialised from m_world, which therefore has to be declared above it.
  SdlControllers m_controllers{m_world.input()};
  SdlClipboard m_clipboard;
  Clipboard* m_previousClipboard = nullptr;
  GlRenderer m_renderer;
};

// The run that the screenshot command captures; set by RunWindow once the window is open and
// cleared before it closes.
WindowRun* g_active = nullptr;

void AddWindowCommands() {
  ScriptCommands::Add({"screenshot", 1, 1, "screenshot FILE", [](ScriptRunner& r, const ScriptLine& l) {
                         // Comparing worlds keeps a runner for another world from capturing this
                         // window. Without a match the command only logs, so the same script also
                         // runs headless.
                         if (!g_active || &g_active->GetWorld() != &r.GetWorld()) {
                           Log::Info("screenshot " + l.words[1] + ": there is no window in a headless run", "window");
                           return ScriptOutcome::Continue;
                         }
                         std::string error;
                         if (!g_active->Capture(l.words[1], &error))
                           return r.Bad(l, "cannot write the screenshot: " + error);
                         Log::Info("screenshot written to " + l.words[1], "window");
                         return ScriptOutcome::Continue;
                       }});
}

// Registers the command during static initialisation, so nothing has to call it; the comma
// expression only supplies a value for the constant.
const bool s_windowCommands = (AddWindowCommands(), true);

}  // namespace

// Returns 2 if the script cannot be loaded or the final screenshot cannot be written, 4 if the
// window cannot open, and otherwise the script's code, or 0. The script is loaded first, so a bad
// file never opens a window.
int RunWindow(World& world, const WindowOptions& options, std::ostream& out) {
  std::vector<ScriptLine> lines;
  if (!options.scriptPath.empty() && !LoadScriptFile(options.scriptPath, &lines, out)) return 2;

  WindowRun run(world, options);
  std::string error;
  if (!run.Open(&error)) {
    out << "ERROR cannot open the window: " << error << std::endl;
    Log::Error("cannot open the window: " + error, "window");
    return 4;
  }
  g_active = &run;

  int code = 0;
  long long frames = options.frames;
  if (!options.scriptPath.empty()) {
    ScriptRunner runner(world, [&] { run.Frame(); }, out);
    code = runner.Run(lines);
    // A script that asked to quit leaves no frames to run, even when the options say to run until
    // closed.
    if (runner.QuitRequested()) frames = 0;
  }
  if (code == 0) {
    // A negative count runs until the window is closed; otherwise at most that many frames follow
    // the script.
    if (frames < 0)
      while (!run.Closed()) run.Frame();
    else
      for (long long i = 0; i < frames && !run.Closed(); ++i) run.Frame();
  }
  if (!options.screenshotPath.empty()) {
    if (run.Capture(options.screenshotPath, &error)) {
      Log::Info("screenshot written to " + options.screenshotPath, "window");
    } else {
      out << "ERROR cannot write the screenshot: " << error << std::endl;
      // A failing code from the script is kept in preference to the screenshot's.
      if (code == 0) code = 2;
    }
  }
  // The world quits while the window, its GL context and the clipboard still exist; only then are
  // they torn down.
  world.Quit();
  g_active = nullptr;
  run.Close();
  out.flush();
  return code;
}

}  // namespace veloria
