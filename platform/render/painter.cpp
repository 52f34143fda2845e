// The painter's record, the paint pass, triangulation, and the replay into Dear ImGui's background draw list.
#include "platform/render/painter.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/core/log.h"
#include "platform/ui/ui_system.h"

namespace veloria {

// Records 2D shapes as plain commands and later draws them through Dear ImGui. The shape methods
// fill a PaintCommand and pass it to Add, which stamps it with the current overlay mode, so
// SetOverlay affects what follows it and nothing before. Once a frame Present clears the record,
// lets the world's paintables fill it through OnPaint and, inside an ImGui frame, hands it to
// Replay, which flips y and picks the draw list. Filled polygons pass through TriangulatePolygon
// there, as they may be concave.
void Painter::Add(PaintCommand command) {
  command.overlay = m_overlay;
  m_commands.push_back(std::move(command));
}

void Painter::Line(glm::vec2 a, glm::vec2 b, const glm::vec4& color, float thickness) {
  PaintCommand c;
  c.shape = PaintShape::Line;
  c.points = {a, b};
  c.color = color;
  c.thickness = thickness;
  Add(std::move(c));
}

void Painter::Rect(glm::vec2 min, glm::vec2 max, const glm::vec4& color, bool filled, float thickness, float rounding) {
  PaintCommand c;
  c.shape = PaintShape::Rect;
  // Sorted per axis, so two opposite corners may come in either order: (10, 40) and (5, 20) are
  // stored as (5, 20) and (10, 40). Replay relies on the minimum coming first.
  c.points = {glm::min(min, max), glm::max(min, max)};
  c.color = color;
  c.filled = filled;
  c.thickness = thickness;
  c.rounding = rounding;
  Add(std::move(c));
}

void Painter::Circle(glm::vec2 center, float radius, const glm::vec4& color, bool filled, float thickness) {
  // There is no circle shape in the record; readers of Commands() see an Ellipse with equal radii.
  Ellipse(center, glm::vec2(radius), color, filled, thickness, 0);
}

void Painter::Ellipse(glm::vec2 center, glm::vec2 radii, const glm::vec4& color, bool filled, float thickness,
                      float rotation) {
  PaintCommand c;
  c.shape = PaintShape::Ellipse;
  c.points = {center};
  c.radii = glm::abs(radii);
  c.color = color;
  c.filled = filled;
  c.thickness = thickness;
  c.rotation = rotation;
  Add(std::move(c));
}

void Painter::Polygon(std::span<const glm::vec2> points, const glm::vec4& color, bool filled, float thickness) {
  if (points.size() < 3) return;
  PaintCommand c;
  c.shape = PaintShape::Polygon;
  // The points are copied because the span may refer to the caller's temporary storage, while the
  // record is read after OnPaint has returned.
  c.points.assign(points.begin(), points.end());
  c.color = color;
  c.filled = filled;
  c.thickness = thickness;
  Add(std::move(c));
}

void Painter::Text(glm::vec2 topLeft, std::string_view text, const glm::vec4& color, float size) {
  PaintCommand c;
  c.shape = PaintShape::Text;
  c.points = {topLeft};
  // Owned for the same reason, and because Replay needs a null-terminated string, which a
  // string_view does not promise.
  c.text = std::string(text);
  c.color = color;
  c.size = size;
  Add(std::move(c));
}

// ---------------------------------------------------------------------------------------------------------------
// Triangulation (ear clipping)
// ---------------------------------------------------------------------------------------------------------------

namespace {
// Twice the signed area of the triangle o-a-b: positive for a counter-clockwise turn with y up,
// zero when the three are in line. For (0,0), (1,0), (0,1) it is 1.
float Cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Expects a-b-c counter-clockwise. Points on an edge count as inside, so a corner that touches a
// candidate ear also blocks it.
bool InTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Shoelace sum with j trailing i by one corner, starting at the last to close the ring. The unit
// square taken counter-clockwise gives 2 * 0.5 = 1; clockwise it gives -1.
float SignedArea(std::span<const glm::vec2> pts) {
  float area = 0;
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) area += pts[j].x * pts[i].y - pts[i].x * pts[j].y;
  return area * 0.5f;
}
}  // namespace

// Clips one ear at a time from v, the ring of corners still left, and returns indices into pts.
// The square (0,0), (1,0), (1,1), (0,1) first loses corner 0 as the triangle 3-0-1, then ends with
// 1-2-3. Every pass of the outer loop shortens v by one or leaves the loop, so it ends.
std::vector<int> TriangulatePolygon(std::span<const glm::vec2> pts) {
  std::vector<int> out;
  const int n = int(pts.size());
  if (n < 3) return out;
  std::vector<int> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = i;
  if (SignedArea(pts) < 0) std::reverse(v.begin(), v.end());  // work counter-clockwise
  while (v.size() > 3) {
    bool clipped = false;
    const size_t m = v.size();
    for (size_t i = 0; i < m; ++i) {
      const int a = v[(i + m - 1) % m], b = v[i], c = v[(i + 1) % m];
      if (Cross(pts[size_t(a)], pts[size_t(b)], pts[size_t(c)]) <= 0) continue;  // reflex or flat corner
      bool empty = true;
      // Testing the remaining corners is enough; those already clipped lie outside the ring that
      // is left.
      for (int k : v) {
        if (k == a || k == b || k == c) continue;
        if (InTriangle(pts[size_t(k)], pts[size_t(a)], pts[size_t(b)], pts[size_t(c)])) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      out.insert(out.end(), {a, b, c});
      v.erase(v.begin() + long(i));
      clipped = true;
      // The scan starts again from the front, since the erase has made m and the indices after i
      // stale.
      break;
    }
    if (!clipped) {
      // Only flat corners are left (collinear points): drop one and go on.
      bool dropped = false;
      for (size_t i = 0; i < v.size() && !dropped; ++i) {
        const size_t s = v.size();
        // Dropping a corner of zero area loses no surface and can turn a neighbour into a proper
        // ear.
        if (Cross(pts[size_t(v[(i + s - 1) % s])], pts[size_t(v[i])], pts[size_t(v[(i + 1) % s])]) == 0) {
          v.erase(v.begin() + long(i));
          dropped = true;
        }
      }
      if (!dropped) break;  // self-crossing: give up on the rest
    }
  }
  // The last three corners may be in line; they then add nothing, and the result can be empty.
  if (v.size() == 3 && Cross(pts[size_t(v[0])], pts[size_t(v[1])], pts[size_t(v[2])]) > 0)
    out.insert(out.end(), {v[0], v[1], v[2]});
  return out;
}

// ---------------------------------------------------------------------------------------------------------------
// The paint pass and the replay
// ---------------------------------------------------------------------------------------------------------------

namespace {

ImU32 ToColor(const glm::vec4& c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a, 0.f, 1.f)));
}

// Needs an open ImGui frame. The record has y up and ImGui has y down, so at() mirrors it: with a
// height of 720, y = 700 lands 20 pixels below the top.
void Replay(const std::vector<PaintCommand>& commands, float height) {
  ImDrawList* below = ImGui::GetBackgroundDrawList();
  ImDrawList* above = ImGui::GetForegroundDrawList();
  auto at = [height](glm::vec2 p) { return ImVec2(p.x, height - p.y); };
  std::vector<ImVec2> ring;
  for (const PaintCommand& c : commands) {
    const ImU32 color = ToColor(c.color);
    ImDrawList* dl = c.overlay ? above : below;
    switch (c.shape) {
      case PaintShape::Line: dl->AddLine(at(c.points[0]), at(c.points[1]), color, c.thickness); break;
      case PaintShape::Rect: {
        // The flip swaps top and bottom, so the upper left corner pairs min x with max y. At
        // height 720, (10,20)-(110,70) becomes (10,650)-(110,700).
        const ImVec2 a(c.points[0].x, height - c.points[1].y), b(c.points[1].x, height - c.points[0].y);
        if (c.filled)
          dl->AddRectFilled(a, b, color, c.rounding);
        else
          dl->AddRect(a, b, color, c.rounding, 0, c.thickness);
        break;
      }
      case PaintShape::Ellipse: {
        const float r = std::max(c.radii.x, c.radii.y);
        // Finer for larger shapes: a radius of 100 gives 75 segments, small ones keep 16, and from
        // 128 on it stays at 96.
        const int segments = std::clamp(int(r * 0.75f), 16, 96);
        ring.clear();
        const float cs = std::cos(c.rotation), sn = std::sin(c.rotation);
        for (int i = 0; i < segments; ++i) {
          const float t = 6.2831853f * float(i) / float(segments);
          const glm::vec2 local(std::cos(t) * c.radii.x, std::sin(t) * c.radii.y);
          // Turned about the centre before the flip, which keeps the rotation counter-clockwise on
          // screen.
          ring.push_back(at(c.points[0] + glm::vec2(local.x * cs - local.y * sn, local.x * sn + local.y * cs)));
        }
        if (c.filled)
          dl->AddConvexPolyFilled(ring.data(), int(ring.size()), color);
        else
          dl->AddPolyline(ring.data(), int(ring.size()), color, ImDrawFlags_Closed, c.thickness);
        break;
      }
      case PaintShape::Polygon: {
        ring.clear();
        for (glm::vec2 p : c.points) ring.push_back(at(p));
        if (!c.filled) {
          dl->AddPolyline(ring.data(), int(ring.size()), color, ImDrawFlags_Closed, c.thickness);
          break;
        }
        // Solid triangles leave no seams; an anti-aliased edge goes round them.
        const std::vector<int> tris = TriangulatePolygon(c.points);
        // Without triangles the edge is left out too.
        if (tris.empty()) break;
        // The font atlas's white texel lets the triangles show the plain vertex colour through the
        // textured draw path.
        const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
        // Corners are not shared between triangles, so as many vertices as indices are reserved;
        // the writes below must match these counts.
        dl->PrimReserve(int(tris.size()), int(tris.size()));
        for (int index : tris) {
          dl->PrimWriteVtx(ring[size_t(index)], uv, color);
          // PrimWriteVtx has already moved _VtxCurrentIdx on, so the vertex just written is one
          // back.
          dl->PrimWriteIdx(ImDrawIdx(dl->_VtxCurrentIdx - 1));
        }
        dl->AddPolyline(ring.data(), int(ring.size()), color, ImDrawFlags_Closed, 1.f);
        break;
      }
      case PaintShape::Text:
        dl->AddText(ImGui::GetFont(), c.size, at(c.points[0]), color, c.text.c_str());
        break;
    }
  }
}

}  // namespace

namespace {
// Every paintable that exists, in the order they were made.
std::vector<Paintable*>& Paintables() {
  // A function-local static is built on first use, so a Paintable constructed during static
  // initialisation finds it ready. The pointers are not owned.
  static std::vector<Paintable*> all;
  return all;
}
}  // namespace

Paintable::Paintable() { Paintables().push_back(this); }

// The erase keeps the order of the others, and with it the painting order.
Paintable::~Paintable() { std::erase(Paintables(), this); }

// The system registers itself by address and keeps a reference to the world, so the world must
// outlive it.
PaintSystem::PaintSystem(World& world) : m_world(world) { world.AddSystem(this); }

PaintSystem::~PaintSystem() { m_world.RemoveSystem(this); }

void PaintSystem::Present(World& world) {
  m_painter.Clear();
  const UiSystem* ui = world.Services().ui;
  m_painter.SetSize(ui ? ui->ScreenSize() : glm::vec2(1280, 720));
  // Paintables made while painting wait for the next frame.
  const size_t count = Paintables().size();
  // The second test covers OnPaint destroying paintables, which shortens the list. The entry is
  // looked up afresh each time because a push_back may move the storage.
  for (size_t i = 0; i < count && i < Paintables().size(); ++i) {
    Paintable* paintable = Paintables()[i];
    // A cross-cast from the mixin to the component beside it; a Paintable that is not a Component
    // yields null and is skipped.
    auto* c = dynamic_cast<Component*>(paintable);
    if (!c || !c->IsActiveAndEnabled() || &c->GetWorld() != &world) continue;
    try {
      // Reset for each paintable, so overlay mode left on by one does not carry over to the next.
      m_painter.SetOverlay(false);
      paintable->OnPaint(m_painter);
    } catch (const std::exception& e) {
      // One failing paintable does not stop the rest; what it recorded before throwing stays in
      // the record.
      Log::Exception(std::string("OnPaint: ") + e.what(), "paint");
    }
  }
  ImGuiContext* context = ImGui::GetCurrentContext();
  // Outside a frame, or without a context, the draw lists cannot be used, so the record is only
  // kept.
  if (context && context->WithinFrameScope) Replay(m_painter.Commands(), ImGui::GetIO().DisplaySize.y);
}

}  // namespace veloria
