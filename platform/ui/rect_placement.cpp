// Rect resolution and the layout walk.
#include "platform/ui/rect_placement.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"

namespace veloria {

// Turns a tree of scene objects into rectangles on the screen. UiLayout::Enter resolves one object
// against its parent's frame, which carries the layout rect, the mapping to the screen, the clip,
// the alpha and the pointer flags; Walk hands the new frame down to the children and collects
// drawable nodes when given a list. Layout rects are unscaled, and a shown rect is the layout rect
// times the frame's scale plus its offset. Enter writes the results back into the placements, so
// positions and corners are those of the last walk until RebuildLayout or another walk refreshes
// them.
UiRect UiRect::Intersect(const UiRect& o) const {
  UiRect r{glm::max(min, o.min), glm::min(max, o.max)};
  // Rects that do not overlap collapse to zero size instead of turning inside out: 0..10 with
  // 20..30 gives a min of 20 and a max of 10, which is raised to 20.
  if (r.max.x < r.min.x) r.max.x = r.min.x;
  if (r.max.y < r.min.y) r.max.y = r.min.y;
  return r;
}

// The pivot is left alone: with no size difference it does not affect the rect, but it is still
// the point the object's scale acts about.
void RectPlacement::Stretch() {
  anchorMin = glm::vec2(0);
  anchorMax = glm::vec2(1);
  anchoredPosition = glm::vec2(0);
  sizeDelta = glm::vec2(0);
}

// Both anchors meet in one point, so sizeDelta is the whole size, and the pivot is that same
// corner of the rect. In an 800x600 parent, anchor (1,1), position (-10,-10) and size (100,40)
// give (690,550) to (790,590).
void RectPlacement::Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
  anchorMin = anchorMax = pivot = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

// The anchors mark a box as shares of the parent, sizeDelta is added to the box's size, and the
// pivot is the point that stays put as the size changes. In a parent 800 wide, anchors 0 and 1
// with sizeDelta -40 and pivot 0.5 give a width of 760 about x = 400, so 20..780.
UiRect RectPlacement::Resolve(const UiRect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                              glm::vec2 anchoredPosition, glm::vec2 sizeDelta, glm::vec2 pivot) {
  const glm::vec2 parentSize = parent.Size();
  const glm::vec2 boxMin = parent.min + anchorMin * parentSize;
  const glm::vec2 boxMax = parent.min + anchorMax * parentSize;
  const glm::vec2 size = (boxMax - boxMin) + sizeDelta;
  const glm::vec2 pivotPoint = boxMin + (boxMax - boxMin) * pivot + anchoredPosition;
  const glm::vec2 min = pivotPoint - size * pivot;
  return UiRect{min, min + size};
}

// The corners start at the min corner and go along y first; ScreenCorners keeps the same order.
std::array<glm::vec3, 4> RectPlacement::WorldCorners() const {
  return {glm::vec3(m_rect.min.x, m_rect.min.y, 0), glm::vec3(m_rect.min.x, m_rect.max.y, 0),
          glm::vec3(m_rect.max.x, m_rect.max.y, 0), glm::vec3(m_rect.max.x, m_rect.min.y, 0)};
}

std::array<glm::vec2, 4> RectPlacement::ScreenCorners() const {
  return {glm::vec2(m_rect.min.x, m_rect.min.y), glm::vec2(m_rect.min.x, m_rect.max.y),
          glm::vec2(m_rect.max.x, m_rect.max.y), glm::vec2(m_rect.max.x, m_rect.min.y)};
}

void RectPlacement::RebuildLayout() {
  // Walk down from the root to this object's parent, then lay out this object's subtree.
  std::vector<SceneObject*> chain;
  // The chain is gathered from the parent upwards and then entered in reverse, since each frame
  // depends on the one above it. Entering an ancestor also refreshes that ancestor's own rects and
  // scroll state.
  for (SceneObject* o = Object().Parent(); o; o = o->Parent()) chain.push_back(o);
  UiLayout::Frame frame = UiLayout::ScreenFrame(UiLayout::ScreenSizeOf(GetWorld()));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    std::optional<UiLayout::Frame> next = UiLayout::Enter(**it, frame);
    if (!next) return;  // hidden: nothing below it is shown
    frame = *next;
  }
  // Without a node list the walk only updates rects and draws nothing.
  UiLayout::Walk(Object(), frame, nullptr);
}

// The object's own scale holds its pivot still, so the parents' mapping alone takes the pivot to
// the screen.
glm::vec2 RectPlacement::Position() const {
  const glm::vec2 layoutPivot = m_layoutRect.min + m_layoutRect.Size() * pivot;
  return layoutPivot * m_parentScale + m_parentOffset;
}

void RectPlacement::SetPosition(glm::vec2 canvasPoint) {
  // The stored rect and parent mapping may be out of date after a field was changed, and the move
  // is measured from them.
  RebuildLayout();
  const glm::vec2 move = canvasPoint - Position();
  // anchoredPosition is in the parent's layout units, so a screen move of 30 under a parent scale
  // of 2 becomes 15. An axis with a scale of zero is left unmoved.
  anchoredPosition.x += m_parentScale.x != 0 ? move.x / m_parentScale.x : 0;
  anchoredPosition.y += m_parentScale.y != 0 ? move.y / m_parentScale.y : 0;
  RebuildLayout();
}

// ---------------------------------------------------------------------------------------------------------------
// Canvases
// ---------------------------------------------------------------------------------------------------------------

namespace {
// Every live canvas of every world, in the order they were enabled.
std::vector<Canvas*>& LiveCanvases() {
  // The pointers own nothing: a canvas must go through OnDisable before it is destroyed, or
  // RootsOf would follow a dangling pointer.
  static std::vector<Canvas*> canvases;
  return canvases;
}
}  // namespace

void Canvas::OnEnable() { LiveCanvases().push_back(this); }

// The smaller ratio is used so that the whole reference area fits. A 1920x1080 reference on a
// 1280x1024 screen gives 2/3, and the canvas is then laid out at 1920x1536. Unusable sizes give 1,
// which keeps the division by this factor in Enter valid.
float Canvas::ScaleFactorFor(glm::vec2 screenSize) const {
  if (scaleMode != CanvasScaleMode::ScaleWithScreenSize || referenceResolution.x <= 0 || referenceResolution.y <= 0 ||
      screenSize.x <= 0 || screenSize.y <= 0)
    return 1;
  return std::min(screenSize.x / referenceResolution.x, screenSize.y / referenceResolution.y);
}

void Canvas::OnDisable() { std::erase(LiveCanvases(), this); }

std::vector<Canvas*> Canvas::RootsOf(const World& world) {
  std::vector<Canvas*> roots;
  for (Canvas* c : LiveCanvases()) {
    if (&c->GetWorld() != &world) continue;
    bool nested = false;
    // A canvas below another active one is reached by walking the outer canvas, so it is no root.
    // With overrideSorting the loop does not run at all and the canvas is a root wherever it sits.
    for (const SceneObject* o = c->Object().Parent(); o && !nested && !c->overrideSorting; o = o->Parent())
      for (const Canvas* outer : o->GetComponents<Canvas>()) nested = nested || outer->IsActiveAndEnabled();
    if (!nested) roots.push_back(c);
  }
  // The sort is stable, so canvases with equal sortOrder stay in the order they were enabled.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  return roots;
}

// ---------------------------------------------------------------------------------------------------------------
// The layout walk
// ---------------------------------------------------------------------------------------------------------------

UiLayout::Frame UiLayout::ScreenFrame(glm::vec2 screenSize) {
  Frame f;
  f.layoutRect = UiRect{glm::vec2(0), screenSize};
  f.clip = f.layoutRect;
  return f;
}

glm::vec2 UiLayout::ScreenSizeOf(const World& world) {
  const UiSystem* ui = const_cast<World&>(world).Services().ui;
  // A world without a UI system is still laid out, on an assumed screen of 1280x720.
  return ui ? ui->ScreenSize() : glm::vec2(1280, 720);
}

namespace {
UiRect Shown(const UiRect& r, glm::vec2 scale, glm::vec2 offset) {
  const glm::vec2 a = r.min * scale + offset, b = r.max * scale + offset;
  // A negative scale swaps the corners, so they are sorted again: 10..30 at scale -1 and offset 50
  // maps to 40 and 20, and comes out as 20..40.
  return UiRect{glm::min(a, b), glm::max(a, b)};
}

}  // namespace

bool WorldCanvas::Place(glm::vec2 screenSize, UiRect* rect) {
  // Cleared first so that every early return leaves the canvas marked as not shown. The rect is
  // written only on success, and m_point and m_depth keep their earlier values on failure.
  m_shown = false;
  const Camera* camera = Camera::Main(GetWorld());
  if (!camera || screenSize.x <= 0 || screenSize.y <= 0) return false;
  const glm::vec3 point = transform().Position() + worldOffset;
  const glm::vec3 screen = camera->WorldToScreen(point, screenSize.x, screenSize.y);
  // A point nearer than the near plane, or behind the camera, has no usable place on the screen.
  if (screen.z < camera->nearClip) return false;
  // A maxDistance of zero or less means no limit.
  if (maxDistance > 0 && glm::distance(point, camera->transform().Position()) > maxDistance) return false;
  m_point = glm::vec2(screen) + screenOffset;
  m_depth = screen.z;
  m_shown = true;
  // The pivot is the part of the canvas that sits on the point: size (200,50) with pivot (0.5,0)
  // at (640,360) covers (540,360) to (740,410).
  const glm::vec2 min = m_point - size * pivot;
  *rect = UiRect{min, min + size};
  return true;
}

// Returns the frame the object's children are laid out in, or nothing when the object and all
// below it are to be skipped. The steps build on each other: the rect comes first, then the
// mapping about its pivot, and only then the scroll clip, which needs both.
std::optional<UiLayout::Frame> UiLayout::Enter(SceneObject& object, const Frame& parent) {
  if (!object.ActiveInHierarchy()) return std::nullopt;
  const glm::vec2 scale(object.transform().localScale);
  // A zero scale would show nothing, and skipping it here also keeps zero out of the parent scales
  // handed down.
  if (scale.x == 0 || scale.y == 0) return std::nullopt;

  Frame f = parent;
  RectPlacement* placement = nullptr;
  Canvas* canvas = nullptr;
  ScrollView* scroll = nullptr;
  AlphaGroup* group = nullptr;
  // One pass finds the parts that matter; where an object has several of a kind, the first one
  // counts.
  for (const auto& c : object.Components()) {
    Component* raw = c.get();
    if (!placement) placement = dynamic_cast<RectPlacement*>(raw);
    if (!canvas) canvas = dynamic_cast<Canvas*>(raw);
    if (!scroll) scroll = dynamic_cast<ScrollView*>(raw);
    if (!group) group = dynamic_cast<AlphaGroup*>(raw);
  }

  // Used by a canvas that covers the screen and by an object with no placement. The latter keeps
  // its parent's layout rect, so its scale acts about the centre of that rect.
  glm::vec2 pivot(0.5f);
  float canvasScale = 1;
  if (canvas) {
    // A canvas is a root: it covers the screen whatever lies above it, or sits where the world puts it.
    const glm::vec2 screen = ScreenSizeOf(object.GetWorld());
    f = ScreenFrame(screen);
    WorldCanvas* placed = object.GetComponent<WorldCanvas>();
    if (placed && placed->IsEnabled()) {
      // Place gives the rect in screen pixels already, so canvasScale stays 1 on this path.
      if (!placed->Place(screen, &f.layoutRect)) return std::nullopt;
      canvas->referenceSize = placed->size;
      pivot = placed->pivot;
    } else {
      // A scaled canvas is laid out in its own pixels over the whole screen and shown scaled from the origin.
      canvasScale = canvas->ScaleFactorFor(screen);
      canvas->referenceSize = screen / canvasScale;
      f.layoutRect = UiRect{glm::vec2(0), canvas->referenceSize};
    }
    canvas->m_scaleFactor = canvasScale;
    // The fresh screen frame dropped what was inherited. Rect, clip and mapping are meant to
    // restart at a canvas, but fading and pointer blocking from above still apply.
    f.alpha = parent.alpha;
    f.reachable = parent.reachable;
    f.interactable = parent.interactable;
  } else if (placement) {
    // The fitted size has to be in place before Resolve reads it. It replaces sizeDelta on each
    // walk, so a size set by hand does not last while the fit is enabled.
    if (const FitToText* fit = object.GetComponent<FitToText>(); fit && fit->IsEnabled())
      placement->sizeDelta = fit->FittedSize();
    f.layoutRect = RectPlacement::Resolve(parent.layoutRect, placement->anchorMin, placement->anchorMax,
                                          placement->anchoredPosition, placement->sizeDelta, placement->pivot);
    pivot = placement->pivot;
  }

  // This object's scale acts about its pivot, on top of the parents' mapping.
  const glm::vec2 pivotPoint = f.layoutRect.min + f.layoutRect.Size() * pivot;
  // The offset is chosen so that the pivot maps to the same place with or without the scale. With
  // an identity parent, a pivot at 100 and scale 2, the offset is -100: 100 stays at 100 and 110
  // goes to 120.
  f.offset = parent.scale * (pivotPoint - pivotPoint * scale) + parent.offset;
  f.scale = parent.scale * scale;
  if (canvas) {
    // The parent's mapping is left out for a canvas, and the canvas scale takes its place.
    f.scale = scale * canvasScale;
    f.offset = (pivotPoint - pivotPoint * scale) * canvasScale;
  }
  if (placement) {
    // Stored without the object's own scale, because Position and SetPosition work on the pivot,
    // which that scale does not move.
    placement->m_parentScale = canvas ? glm::vec2(canvasScale) : parent.scale;
    placement->m_parentOffset = canvas ? glm::vec2(0) : parent.offset;
    placement->m_layoutRect = f.layoutRect;
    placement->m_rect = Shown(f.layoutRect, f.scale, f.offset);
  }

  if (group && group->IsEnabled()) {
    // Groups combine downwards: 0.5 inside 0.5 gives 0.25, and an inner group cannot switch back
    // on a flag that an outer one has turned off.
    f.alpha *= std::clamp(group->alpha, 0.f, 1.f);
    f.reachable = f.reachable && group->blocksPointer;
    f.interactable = f.interactable && group->interactable;
  }

  if (scroll && scroll->IsEnabled()) {
    const float viewHeight = f.layoutRect.Size().y;
    // Measured against the old content height, before the text is fitted again. With a view of
    // 200, content of 500 and position 300 the view is at its end; when the content grows to 540,
    // followEnd moves it to 340. Measured afterwards, the new text would make it look scrolled
    // away. Half a unit of slack absorbs rounding.
    const bool atEnd = scroll->scrollPosition >= std::max(0.f, scroll->contentHeight - viewHeight) - 0.5f;
    if (scroll->fitContentToText)
      if (SceneObject* content = scroll->content.Get())
        if (const Label* label = content->GetComponent<Label>())
          scroll->contentHeight =
              label->LayoutAt(f.layoutRect.Size().x, Label::kLayoutBytesPerFrame).height;
    const float maxScroll = std::max(0.f, scroll->contentHeight - viewHeight);
    if (scroll->followEnd && atEnd) scroll->m_pinBottom = true;
    if (scroll->m_pinBottom) {
      scroll->scrollPosition = maxScroll;
      scroll->m_pinBottom = false;
    }
    // Content that has shrunk pulls the position back: with a view of 200 and content down from
    // 500 to 250, a position of 300 becomes 50.
    scroll->scrollPosition = std::clamp(scroll->scrollPosition, 0.f, maxScroll);
    if (SceneObject* content = scroll->content.Get())
      if (RectPlacement* cp = content->GetComponent<RectPlacement>()) {
        // The content hangs from the view's upper edge, y = 1, and scrolling raises it. With a
        // view of 200 and content of 500, position 300 brings the content's lower edge exactly to
        // the view's lower edge. These fields are overwritten on each walk, before the children
        // are entered, so content below this object uses them at once.
        cp->anchorMin = glm::vec2(0, 1);
        cp->anchorMax = glm::vec2(1, 1);
        cp->pivot = glm::vec2(0.5f, 1);
        cp->sizeDelta = glm::vec2(0, scroll->contentHeight);
        cp->anchoredPosition = glm::vec2(0, scroll->scrollPosition);
      }
    // The clip is kept in screen space, hence the shown rect, and a nested scroll view can only
    // narrow it.
    f.clip = f.clip.Intersect(Shown(f.layoutRect, f.scale, f.offset));
  }
  return f;
}

// Nodes are appended parent first, then each child's subtree in order. With a null list only the
// side effects of Enter remain.
void UiLayout::Walk(SceneObject& object, const Frame& parent, std::vector<UiNode>* nodes) {
  std::optional<Frame> frame = Enter(object, parent);
  if (!frame) return;
  if (nodes) {
    // The object's own widgets draw inside the parent's clip; a scroll view cuts only what lies below it.
    const UiRect shown = Shown(frame->layoutRect, frame->scale, frame->offset);
    for (const auto& c : object.Components()) {
      auto* widget = dynamic_cast<Widget*>(c.get());
      if (!widget || !widget->IsActiveAndEnabled()) continue;
      UiNode node;
      node.widget = Ref<Widget>(widget);
      node.rect = shown;
      node.clip = parent.clip;
      node.alpha = frame->alpha;
      node.reachable = frame->reachable;
      node.interactable = frame->interactable;
      // A mirrored object has a negative scale, but its size on the screen is still positive.
      node.scale = std::abs(frame->scale.y);
      node.layoutSize = frame->layoutRect.Size();
      nodes->push_back(node);
    }
  }
  for (size_t i = 0; i < object.Children().size(); ++i) {
    SceneObject& child = *object.Children()[i];
    // A canvas that overrides sorting is a root of its own and is walked from the screen.
    const Canvas* own = child.GetComponent<Canvas>();
    // RootsOf returns such a canvas as a root, so walking it here too would add its widgets twice.
    if (own && own->overrideSorting && own->IsActiveAndEnabled()) continue;
    Walk(child, *frame, nodes);
  }
}

// Writing one of the plain fields changes nothing on the screen until the next layout walk,
// whereas setting position lays the object out at once.
VELORIA_REGISTER(RectPlacement, Component) {
  type.Field("anchorMin", &RectPlacement::anchorMin);
  type.Field("anchorMax", &RectPlacement::anchorMax);
  type.Field("anchoredPosition", &RectPlacement::anchoredPosition);
  type.Field("sizeDelta", &RectPlacement::sizeDelta);
  type.Field("pivot", &RectPlacement::pivot);
  type.Property("rectMin", ValueType::Vec2, [](const RectPlacement& p) { return Value(p.Rect().min); });
  type.Property("rectMax", ValueType::Vec2, [](const RectPlacement& p) { return Value(p.Rect().max); });
  type.Property("position", ValueType::Vec2, [](const RectPlacement& p) { return Value(p.Position()); },
                [](RectPlacement& p, const Value& v) { p.SetPosition(ValueTraits<glm::vec2>::From(v)); });
  type.Op("RebuildLayout", &RectPlacement::RebuildLayout);
  type.Op("SetPosition", &RectPlacement::SetPosition);
  type.Op("Stretch", &RectPlacement::Stretch);
}

VELORIA_REGISTER(Canvas, Component) {
  type.Field("referenceSize", &Canvas::referenceSize);
  type.Property(
      "scaleWithScreen", ValueType::Bool,
      [](const Canvas& c) { return Value(c.scaleMode == CanvasScaleMode::ScaleWithScreenSize); },
      [](Canvas& c, const Value& v) {
        c.scaleMode = v.AsBool() ? CanvasScaleMode::ScaleWithScreenSize : CanvasScaleMode::ConstantPixelSize;
      });
  type.Field("referenceResolution", &Canvas::referenceResolution);
  // Read only, because Enter works it out again on each walk; referenceSize is writable but is
  // overwritten there as well.
  type.Property("scaleFactor", ValueType::Float, [](const Canvas& c) { return Value(c.ScaleFactor()); });
  type.Field("sortOrder", &Canvas::sortOrder);
  type.Field("overrideSorting", &Canvas::overrideSorting);
}

VELORIA_REGISTER(WorldCanvas, Component) {
  // Disabling this component does not hide the canvas: Enter then lays it out over the whole
  // screen like any other.
  type.Property(
      "enabled", ValueType::Bool, [](const WorldCanvas& c) { return Value(c.IsEnabled()); },
      [](WorldCanvas& c, const Value& v) { c.SetEnabled(v.AsBool()); });
  type.Field("size", &WorldCanvas::size);
  type.Field("pivot", &WorldCanvas::pivot);
  type.Field("worldOffset", &WorldCanvas::worldOffset);
  type.Field("screenOffset", &WorldCanvas::screenOffset);
  type.Field("maxDistance", &WorldCanvas::maxDistance);
  // Tells how the last placement went, so it can be false while the component is enabled, for
  // instance beyond maxDistance.
  type.Property("shown", ValueType::Bool, [](const WorldCanvas& c) { return Value(c.IsShown()); });
  type.Property("screenPoint", ValueType::Vec2, [](const WorldCanvas& c) { return Value(c.ScreenPoint()); });
}

}  // namespace veloria
