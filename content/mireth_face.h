// Mireth's face on her survivor body: the features that move (eyes with lids and lashes, brows, blushed cheeks,
// lips with the teeth and the dark of the mouth behind them) built into the body mesh, and the expression shapes
// made from that same geometry: the mouth shapes A, I, U, E, O (open, spread, rounded, half open, round open),
// Blink (the upper lids close over the eyes) and Fun (a smile: mouth corners and cheeks up). The companion's
// lip-sync drives them by name through the blend-shape proxy; the island and the wardrobe show the same face.
#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "content/survivor_figure.h"
#include "platform/render/mesh.h"

namespace veloria::survivor {

/// What a vertex of her head belongs to, as the body builder tags it; the shapes move each kind its own way.
enum FaceTag : int {
  kFaceNone = 0,
  kFaceSkin,       ///< skull, jaw and chin skin
  kFaceUpperLip,
  kFaceLowerLip,
  kFaceMouthInside,
  kFaceTeeth,
  kFaceTongue,
  kFaceLid,        ///< an upper eyelid
  kFaceLowerLid,   ///< a lower eyelid
  kFaceLash,       ///< the lash line and its flick
  kFaceBrow,
  kFaceCheek,
};

/// Where her features sit in the body's rest space (metres; +Z forward, +Y up).
struct MirethFaceLayout {
  /// The face ellipsoid's centre and radii, and the head's scale.
  glm::vec3 face{0}, skull{0};
  float hs = 1;
  /// The eye whites' centres (her right eye first: +X) and radii.
  glm::vec3 eyes[2]{};
  glm::vec3 eyeRadii{0};
  /// Where the lips meet, in the middle.
  glm::vec3 mouth{0};
  /// Half the mouth's width at rest.
  float mouthHalfWidth = 0;
};

/// The layout for a face ellipsoid (centre and radii) at a head scale.
MirethFaceLayout MirethFaceLayoutFor(const glm::vec3& face, const glm::vec3& skull, float hs);
/// Adds her eyes, lids, lashes, brows, cheeks, nose, lips, teeth, tongue and the mouth's inside to the body
/// builder on the "Head" bone, each tagged; leaves the builder's tag at kFaceNone.
void BuildMirethFace(SkinBuilder& b, const MirethFaceLayout& layout);
/// Adds the shapes A, I, U, E, O, Blink and Fun to her finished body mesh, from the vertex tags the builder kept.
void AddMirethFaceShapes(Mesh& mesh, const std::vector<int>& tags, const MirethFaceLayout& layout);
/// The names of her face's shapes, in the order the lip-sync writes them.
const std::vector<std::string>& MirethFaceShapeNames();

}  // namespace veloria::survivor
