// The GL executor: draws a frame packet with OpenGL 3.3 core in the window's context, before Dear ImGui draws on
// top. It keeps what lives on the GPU between frames: shader programs, meshes uploaded once per version,
// textures uploaded once per Apply, the instance and bone buffers and the sun's shadow map.
//
// Rules:
// - Made and used only while the window's GL context is current; Release frees every GL object and must run
//   before that context goes.
// - Drawing order: the sun's shadow map, the depth of the opaque batches and skinned meshes when the settings
//   ask for it first, then their colour, the sky at depth 1, water, then the transparent batches, billboards and lines,
//   blended, reading depth but not writing it.
// - "lit" and "water" are built once for each combination of switches drawn (unlit, textured, shadows, sun,
//   moon, fog mode; see gl::ShaderFeatures), so no pixel pays for a branch it does not take.
// - A program that fails to compile or link is logged once with its name and the driver's message. "lit" and
//   "water" then fall back to "plain"; a pass whose program (and fallback) failed is skipped. The frame goes on.
// - Drawing the same packet twice gives the same picture (screenshots redraw the last frame).
// - Under a render scale below 1 the scene is drawn into a framebuffer that much smaller and stretched onto the
//   window's; what is drawn after Draw (the UI) keeps the window's full size. A software renderer's frame is
//   nearly all pixel lighting, so half the size costs it about a quarter.
#pragma once

#include <memory>
#include <string_view>

namespace veloria {

struct FramePacket;
class RenderSystem;

/// Draws frame packets with OpenGL.
class GlRenderer {
 public:
  GlRenderer();
  /// Frees what is left on the GPU (call Release first while the context is current).
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Draws a packet into the current framebuffer of `width` x `height` pixels; `system` gives shader overrides.
  void Draw(const FramePacket& packet, const RenderSystem* system, int width, int height);
  /// Clears the framebuffer to a colour (when there is no packet to draw).
  void Clear(float r, float g, float b, int width, int height);
  /// Frees every GL object (the context must still be current).
  void Release();
  /// Draw calls issued by the last Draw.
  int LastDrawCalls() const;
  /// The scene's size as a share of the window's, from kMinRenderScale to 1 (1: drawn at full size).
  void SetRenderScale(float scale);
  float RenderScale() const;
  static constexpr float kMinRenderScale = 0.25f;
  /// Whether a GL_RENDERER string names a rasteriser that runs on the CPU.
  static bool IsSoftwareRenderer(std::string_view rendererName);
  /// The render scale for one asked for (0 or less: automatic) on a renderer of that name: what was asked within
  /// kMinRenderScale..1, or else 1 on a graphics card and kSoftwareRenderScale on a software renderer.
  static float ChooseRenderScale(float asked, std::string_view rendererName);
  static constexpr float kSoftwareRenderScale = 0.5f;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace veloria
