// The GL executor: draws a frame packet with OpenGL 3.3 core in the window's context, before Dear ImGui draws on
// top. It keeps what lives on the GPU between frames: shader programs, meshes uploaded once per version,
// textures uploaded once per Apply, the instance and bone buffers and the sun's shadow map.
//
// Rules:
// - Made and used only while the window's GL context is current; Release frees every GL object and must run
//   before that context goes.
// - Drawing order: the sun's shadow map, opaque batches and skinned meshes, the sky at depth 1, water, then the
//   transparent batches, billboards and lines, blended, reading depth but not writing it.
// - A program that fails to compile or link is logged once with its name and the driver's message. "lit" and
//   "water" then fall back to "plain"; a pass whose program (and fallback) failed is skipped. The frame goes on.
// - Drawing the same packet twice gives the same picture (screenshots redraw the last frame).
#pragma once

#include <memory>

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

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace veloria
