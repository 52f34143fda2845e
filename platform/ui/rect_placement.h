// Where widgets sit: a RectPlacement resolves an object's rectangle against its parent's rectangle (or the
// canvas), and a Canvas is the root of a widget tree, as large as the screen (the window, or 1280x720 headless).
// The UI system lays out and draws only what lies under a canvas; canvases draw in sortOrder, then in the order
// they were enabled, each later one on top.
//
// A canvas with a WorldCanvas beside it is placed in the world instead: at every layout its rect (`size` pixels)
// is put where the main camera shows its object's position (plus an offset), so a name tag or a health bar
// follows a creature; it is hidden, like an inactive object, while that point is behind the camera (or nearer
// than its near plane), farther than maxDistance, or when there is no main camera.
//
// Canvas space is in pixels with the origin at the bottom left and y up, like Input::pointerPosition. A rect is
// resolved as: the anchor box spans anchorMin..anchorMax of the parent rect; the rect's size is the anchor box's
// size plus sizeDelta; its pivot sits at the anchor box's pivot point plus anchoredPosition. With both anchors
// at one point, sizeDelta is simply the size. The object's local scale then scales the rect (and everything
// under it) about the pivot; a zero scale hides the object.
#pragma once

#include <glm/glm.hpp>

#include <array>
#include <vector>

#include "platform/core/object.h"

namespace veloria {

/// An axis-aligned rectangle in canvas pixels.
struct UiRect {
  glm::vec2 min{0};  ///< bottom left corner
  glm::vec2 max{0};  ///< top right corner

  /// Width and height.
  glm::vec2 Size() const { return max - min; }
  /// The middle point.
  glm::vec2 Center() const { return (min + max) * 0.5f; }
  /// Whether a point lies inside (min inclusive, max exclusive).
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
  /// The overlap of two rects (empty when they do not meet).
  UiRect Intersect(const UiRect& other) const;
  /// True when the rect has no area.
  bool Empty() const { return max.x <= min.x || max.y <= min.y; }
};

/// The placement of a widget object inside its parent's rect.
class RectPlacement : public Component {
 public:
  glm::vec2 anchorMin{0.5f};       ///< lower left of the anchor box, 0..1 of the parent rect
  glm::vec2 anchorMax{0.5f};       ///< upper right of the anchor box, 0..1 of the parent rect
  glm::vec2 anchoredPosition{0};   ///< offset of the pivot from its point in the anchor box, in pixels
  glm::vec2 sizeDelta{100, 100};   ///< size added to the anchor box's size (the size when the anchors meet)
  glm::vec2 pivot{0.5f};           ///< the rect's own reference point, 0..1 of its size

  /// Fills the parent: anchors at its corners, no offset, no extra size.
  void Stretch();
  /// Anchors and pivots at one point of the parent (0..1 on each axis) and sets position and size there.
  void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);

  /// The rect as shown (scale applied), in canvas pixels, from the last layout.
  const UiRect& Rect() const { return m_rect; }
  /// The rect before the scale of this object and its parents, in canvas pixels, from the last layout.
  const UiRect& LayoutRect() const { return m_layoutRect; }
  /// Corners in world space (bottom left, top left, top right, bottom right); the canvas overlays the screen,
  /// so world space is canvas pixels at z = 0.
  std::array<glm::vec3, 4> WorldCorners() const;
  /// Corners in screen pixels (origin bottom left, as the pointer), same order.
  std::array<glm::vec2, 4> ScreenCorners() const;
  /// Resolves this rect and every rect below it now, instead of waiting for the UI system's next layout.
  void RebuildLayout();
  /// Where the pivot is shown, in canvas pixels (world space), as of the last layout.
  glm::vec2 Position() const;
  /// Moves the rect so that its pivot is shown at a canvas point (lays out first so the move is exact).
  void SetPosition(glm::vec2 canvasPoint);
  /// The lower-left corner's offset from the pivot as shown (negative or zero for a pivot inside the rect).
  glm::vec2 MinOffset() const { return m_rect.min - Position(); }
  /// The upper-right corner's offset from the pivot as shown.
  glm::vec2 MaxOffset() const { return m_rect.max - Position(); }

  /// The rect that a placement resolves to inside a parent rect (scale aside).
  static UiRect Resolve(const UiRect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 anchoredPosition,
                        glm::vec2 sizeDelta, glm::vec2 pivot);

 private:
  friend class UiLayout;
  UiRect m_layoutRect;
  UiRect m_rect;
  glm::vec2 m_parentScale{1};   // how the parent's layout maps to the screen: shown = layout * scale + offset
  glm::vec2 m_parentOffset{0};
};

/// How a canvas relates its own pixels to the screen's.
enum class CanvasScaleMode {
  ConstantPixelSize,    ///< one canvas pixel is one screen pixel
  ScaleWithScreenSize,  ///< the canvas is scaled so that referenceResolution fits the screen on both axes
};

/// The root of a widget tree; its rect is the whole screen.
///
/// With ScaleWithScreenSize the canvas is laid out in its own pixels and drawn scaled by ScaleFactor(): the
/// smaller of the screen's width and height over the reference resolution's, so the canvas is never smaller than
/// the reference resolution on either axis and a layout that fits the reference fits every screen; the longer
/// axis gets the extra room. Text, corners and fields are drawn scaled with it.
class Canvas : public Component {
 public:
  /// Size of the canvas in its own pixels; the UI system keeps it equal to the screen (window) size divided by the
  /// scale factor.
  glm::vec2 referenceSize{1280, 720};
  /// Whether the canvas scales with the screen.
  CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
  /// The size the layout is made for, used with ScaleWithScreenSize.
  glm::vec2 referenceResolution{1280, 720};
  /// Canvases with a higher order draw later (on top).
  int sortOrder = 0;
  /// A canvas inside another one draws as a tree of its own, in sortOrder among the roots, instead of in its
  /// place in the outer tree (for pop-ups that must stay on top of what follows them).
  bool overrideSorting = false;

  /// The canvas rect, from the origin to referenceSize.
  UiRect Rect() const { return UiRect{glm::vec2(0), referenceSize}; }
  /// Screen pixels per canvas pixel for a screen size (1 with ConstantPixelSize).
  float ScaleFactorFor(glm::vec2 screenSize) const;
  /// Screen pixels per canvas pixel as of the last layout.
  float ScaleFactor() const { return m_scaleFactor; }
  /// The live canvases of a world that are not inside another canvas (or override sorting), in drawing order.
  static std::vector<Canvas*> RootsOf(const World& world);

  /// Joins the live canvases.
  void OnEnable() override;
  /// Leaves the live canvases.
  void OnDisable() override;

 private:
  friend class UiLayout;
  float m_scaleFactor = 1;
};

/// Places the canvas on the same object in the world, through the main camera.
class WorldCanvas : public Component {
 public:
  /// Size of the canvas rect in pixels.
  glm::vec2 size{200, 60};
  /// The point of the rect put on the projected position, 0..1 of its size (bottom middle: the rect sits above).
  glm::vec2 pivot{0.5f, 0};
  /// Added to the object's world position before it is projected (metres; e.g. up to above a head).
  glm::vec3 worldOffset{0};
  /// Added to the projected point, pixels.
  glm::vec2 screenOffset{0};
  /// Hidden farther than this from the camera, metres (0: no limit).
  float maxDistance = 0;

  /// Whether the last layout showed the canvas.
  bool IsShown() const { return m_shown; }
  /// Where the last layout put the pivot, canvas pixels (valid while shown).
  glm::vec2 ScreenPoint() const { return m_point; }
  /// The point's distance in front of the camera at the last layout (valid while shown).
  float Depth() const { return m_depth; }
  /// Works out the canvas rect for a screen size now (the layout does this every frame); false, and not
  /// shown, when the point cannot be seen.
  bool Place(glm::vec2 screenSize, UiRect* rect);
  /// A disabled or deactivated world canvas is not shown.
  void OnDisable() override { m_shown = false; }

 private:
  bool m_shown = false;
  glm::vec2 m_point{0};
  float m_depth = 0;
};

}  // namespace veloria
