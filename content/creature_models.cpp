// The creatures' models: per kind a skeleton on the engine's four-legged or humanoid rig (proportions of its own),
// one faceted skinned body with everything that bends with it merged in (ears, snouts, manes, tails, ribs, robes,
// hoods, tusks, shoulder pads, torn clothes), a few shared skin materials, the weapon models (a rusty sword, a
// gnarled staff, a cleaver), the glowing bits that need a material of their own, and where the collider, the hit
// zones, the weapon's trigger and the loot marker sit. Everything is made once per kind.
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "content/creature_parts.h"
#include "content/survivor_figure.h"
#include "platform/core/asset.h"

namespace veloria::creature_parts {

namespace {

using C = glm::vec4;
using survivor::Joint;
using survivor::Ring;
using survivor::SkinBuilder;

// ModelOf hands out one finished CreatureModel per kind; on a kind's first request Make picks the
// function that builds it. That function fills in the proportions, makes the skeleton and bends
// its offsets where needed, then wraps shapes round the rest positions, so the skeleton has to be
// final before the body is built. The animals share AnimalBody, steered by an AnimalLook; zombie,
// evil and orc start from Flesh and add details, while the skeleton kind lays its bones one by
// one. The Place functions then set common collider and zone values, which some kinds overwrite
// afterwards. Sizes are in metres, +Y is up, +Z ahead, and left is -X.
const glm::vec3 kUp(0, 1, 0), kDown(0, -1, 0), kForward(0, 0, 1), kBack(0, 0, -1);

// Factors above 1 brighten, as for the brush tail's tip, and the cap at 1 keeps each channel in
// range; alpha passes through unscaled.
C Shade(const C& c, float f) { return C(glm::min(glm::vec3(c) * f, glm::vec3(1)), c.a); }
// A share of 0 gives a and 1 gives b. The share isn't clamped, and alpha is mixed too.
C Mix(const C& a, const C& b, float t) { return glm::mix(a, b, t); }

// Angles are pitch, yaw and roll in degrees. A pitch of 90 carries +Y onto +Z, which is how the
// weapons lay upright cones and cylinders along their length.
glm::quat Turn(const glm::vec3& degrees) { return glm::quat(glm::radians(degrees)); }

std::shared_ptr<Material> SkinMaterial(const std::string& name, const glm::vec4& color, float smoothness) {
  auto m = MakeMaterial(name, color);
  m->smoothness = smoothness;
  return m;
}

// Three shared skins of a kind: as made, a little darker and warmer, a little paler.
std::vector<std::shared_ptr<Material>> Skins(const std::string& kind, float smoothness) {
  // The body's colours are baked into its mesh shape by shape, so these materials stay at or near
  // white and differ just in tint. The kind's name goes in front to keep the material names of
  // different kinds apart.
  return {SkinMaterial(kind + "Skin0", {1, 1, 1, 1}, smoothness),
          SkinMaterial(kind + "Skin1", {0.88f, 0.84f, 0.80f, 1}, smoothness),
          SkinMaterial(kind + "Skin2", {0.95f, 0.95f, 0.97f, 1}, smoothness)};
}

// The last step for each mesh made here, bodies and weapons alike. AnimalBody already calls it, so
// its callers take the mesh as it is; the humanoid kinds call it themselves on what Build returns.
std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> mesh) {
  AssetRegistry::Add(mesh);
  return mesh;
}

// ---------------------------------------------------------------------------------------------------------------
// Four-legged bodies
// ---------------------------------------------------------------------------------------------------------------

enum class Ears { Round, Pointed, Long };
// Stub and Puff put a single blob on Tail1; Brush is the shape that also covers Tail2 and so shows
// that bone's motion.
enum class Tail { Stub, Brush, Puff };

// Trunk and neck measures are in girths and grow with the animal's girth, while head, tail, leg
// and paw measures are in metres and have to be set to suit each animal's size. A neck of 0.32 on
// the wolf's girth of 0.36 is a radius of 0.115 m.
struct AnimalLook {
  // These five have no default values, so each kind has to set them all before AnimalBody reads
  // them.
  C fur, belly, dark, eyes, nose;
  glm::vec3 haunch{0.52f, 0.5f, 0.62f};  // radii, in girths
  float barrel = 0.46f;                  // in girths
  glm::vec3 chest{0.52f, 0.56f, 0.6f};   // radii, in girths
  float neck = 0.27f;                    // in girths
  glm::vec3 skull{0.1f, 0.1f, 0.12f};    // radii, metres
  // The length counts from a point 0.55 skull depths ahead of the head bone, and the drop is how
  // far the snout's end lies below that bone. PlaceAnimalParts reads all three as well, so
  // changing them also moves the bite box.
  float snoutLength = 0.2f, snoutRadius = 0.05f, snoutDrop = 0.04f;
  /// How far the snout's colour goes from the fur toward the belly's (1: the belly's).
  float snoutPale = 1;
  Ears ears = Ears::Pointed;
  // Read differently per shape: the radius of a round ear, the height of a pointed one, and for
  // long ears the scale of the vector from base to tip.
  float earSize = 0.1f;
  Tail tail = Tail::Brush;
  float tailRadius = 0.045f;
  float thigh = 0.08f, shin = 0.06f;  // leg radii, metres
  float hindThigh = 1.3f;             // the hind thighs' radius against the front ones'
  glm::vec3 paw{0.12f, 0.045f, 0.12f};
  bool hump = false, ruff = false, claws = false;
  /// A darker saddle along the back, in the dark colour mixed into the fur by this share (0: none).
  float saddle = 0;
};

// Builds the whole animal from overlapping shapes, each tied to one bone and blended toward its
// neighbours. In the Across calls the direction points from the seam back into the shape's own
// bone: the haunches lie behind rearMid and pass kBack, the barrel lies ahead of it and passes
// kForward. Turning one round would swap which side of the joint follows which bone. Shapes with
// empty blends ride their bone stiffly.
std::shared_ptr<Mesh> AnimalBody(const Skeleton& k, const QuadrupedProportions& p, const AnimalLook& a,
                                 const std::string& name) {
  const float G = p.girth, L = p.bodyLength;
  // The second argument grows with the girth and has a floor of 0.03. The rabbit gets 0.17 * 0.3 =
  // 0.051, so the floor takes over just for girths below 0.1.
  SkinBuilder b(k, std::max(0.03f, G * 0.3f));
  b.SetFaceted(true);
  const glm::vec3 hips = b.At("Hips"), spine = b.At("Spine"), chest = b.At("Chest"), neck = b.At("Neck"),
                  head = b.At("Head");
  // The two seams of the trunk, halfway between the bones. Neighbouring shapes must use the same
  // seam point, or their skins would bend about different places and part when the back flexes.
  const glm::vec3 rearMid = (hips + spine) * 0.5f, frontMid = (spine + chest) * 0.5f;

  // Haunches, barrel, belly and chest.
  b.Ellipsoid("Hips", hips + glm::vec3(0, -0.02f * G, -0.04f * G), a.haunch * G, a.fur, {},
              b.Across("Spine", rearMid, kBack), 10, 7);
  b.Capsule("Spine", rearMid, frontMid, G * a.barrel, a.fur, b.Across("Hips", rearMid, kForward),
            b.Across("Chest", frontMid, kBack), {1, 1, 0.92f}, 9);
  // The belly reaches 0.2 + 0.28 = 0.48 girths below the spine but 0.34 to each side, so its pale
  // colour can come through underneath while the wider barrel keeps the flanks in fur colour.
  b.Ellipsoid("Spine", spine + glm::vec3(0, -G * 0.2f, 0), glm::vec3(G * 0.34f, G * 0.28f, L * 0.42f), a.belly,
              b.Across("Hips", rearMid, kForward), b.Across("Chest", frontMid, kBack), 9, 6);
  b.Ellipsoid("Chest", chest + glm::vec3(0, 0, 0.02f * G), a.chest * G, a.fur, b.Across("Spine", frontMid, kForward),
              b.Across("Neck", neck, kBack), 10, 7);
  // The belly's counterpart, raised instead of lowered and a little longer, with the same two
  // seams so that it bends with the barrel. The wolf's share of 0.45 takes its red channel from
  // 0.52 to 0.52 - 0.45 * 0.30 = 0.385.
  if (a.saddle > 0)
    b.Ellipsoid("Spine", spine + glm::vec3(0, G * 0.2f, -0.05f * L), glm::vec3(G * 0.34f, G * 0.28f, L * 0.5f),
                Mix(a.fur, a.dark, a.saddle), b.Across("Hips", rearMid, kForward), b.Across("Chest", frontMid, kBack), 8,
                5);
  // The hump's top is 0.34 + 0.26 = 0.60 girths above the chest bone, level with the bear's chest
  // radius, but it sits 0.1 girths further back than the chest's centre and so swells out behind
  // it.
  if (a.hump)
    b.Ellipsoid("Chest", chest + glm::vec3(0, G * 0.34f, -G * 0.08f), glm::vec3(G * 0.36f, G * 0.26f, G * 0.5f),
                Shade(a.fur, 0.9f), b.Across("Spine", frontMid, kForward), {}, 9, 6);

  // Neck and head: skull, snout, nose, eyes, ears.
  const glm::vec3 neckDir = glm::normalize(head - neck);
  // The capsule starts slightly under and behind the neck bone so that its end is buried in the
  // chest. The neck direction comes from normalizing head minus neck, so a kind that moves the
  // head bone must never put it right on the neck.
  b.Capsule("Neck", neck + glm::vec3(0, -0.05f * G, -0.08f * G), head, G * a.neck, a.fur, b.Across("Chest", neck, kUp),
            b.Across("Head", head, -neckDir), {1, 1, 1}, 8);
  // With a radius of about half a girth this swallows the wolf's neck of 0.32 girths. It takes the
  // neck's own two blends, so both move together.
  if (a.ruff)
    b.Ellipsoid("Neck", (neck + head) * 0.5f + glm::vec3(0, -0.04f * G, -0.06f * G),
                glm::vec3(G * 0.5f, G * 0.52f, G * 0.42f), Mix(a.fur, a.belly, 0.35f), b.Across("Chest", neck, kUp),
                b.Across("Head", head, -neckDir), 9, 6);
  const glm::vec3 s = a.skull;
  b.Ellipsoid("Head", head + glm::vec3(0, 0.2f * s.y, 0.1f * s.z), s, a.fur, b.Across("Neck", head, neckDir), {}, 9, 7);
  const glm::vec3 snoutA = head + glm::vec3(0, -0.15f * s.y, 0.55f * s.z);
  // For the wolf the snout starts 0.55 * 0.11 = 0.06 ahead of the head bone and ends at 0.26, 0.03
  // below it. PlaceAnimalParts repeats the 0.55, so the two places have to change together.
  const glm::vec3 snoutB = head + glm::vec3(0, -a.snoutDrop, 0.55f * s.z + a.snoutLength);
  b.Capsule("Head", snoutA, snoutB, a.snoutRadius, Mix(a.fur, a.belly, a.snoutPale), {}, {}, {1, 0.86f, 1}, 8);
  // At a pale share of 1 the snout already has the belly's colour and a separate jaw would not
  // stand out, so it is left away. The wolf's 0.25 keeps the bridge near the fur's grey, and the
  // jaw then shows.
  if (a.snoutPale < 1)  // a pale lower jaw under a darker bridge
    b.Capsule("Head", snoutA + glm::vec3(0, -a.snoutRadius * 0.45f, 0), snoutB + glm::vec3(0, -a.snoutRadius * 0.5f, -0.02f),
              a.snoutRadius * 0.7f, a.belly, {}, {}, {1, 0.8f, 1}, 7);
  b.Ellipsoid("Head", snoutB + glm::vec3(0, a.snoutRadius * 0.45f, a.snoutRadius * 0.75f),
              glm::vec3(0.5f, 0.38f, 0.36f) * a.snoutRadius, a.nose, {}, {}, 6, 4);
  // A dark mouth line under the snout.
  b.Box("Head", (snoutA + snoutB) * 0.5f + glm::vec3(0, -a.snoutRadius * 0.55f, 0.1f * a.snoutLength),
        glm::vec3(a.snoutRadius * 1.5f, a.snoutRadius * 0.18f, a.snoutLength * 0.9f), Shade(a.dark, 0.8f));
  // One pass per side: x mirrors the eye and the ear across the middle plane, so sideways offsets
  // have to carry it as a factor.
  for (float x : {-1.f, 1.f}) {
    b.Ellipsoid("Head", head + glm::vec3(x * 0.62f * s.x, 0.3f * s.y, 0.62f * s.z), glm::vec3(0.16f * s.x), a.eyes, {},
                {}, 6, 4);
    const glm::vec3 earBase = head + glm::vec3(x * 0.55f * s.x, 0.8f * s.y, -0.1f * s.z);
    switch (a.ears) {
      case Ears::Round:
        b.Ellipsoid("Head", earBase, glm::vec3(a.earSize, a.earSize, a.earSize * 0.5f), Shade(a.fur, 0.85f), {}, {}, 7,
                    5);
        // The dark inner disc is smaller but set forward: its front lies 0.25 + 0.3 = 0.55 ear
        // sizes ahead of the base against 0.5 for the outer ear, so it shows from the front and
        // stays hidden from behind.
        b.Ellipsoid("Head", earBase + glm::vec3(0, 0, a.earSize * 0.25f), glm::vec3(a.earSize * 0.55f, a.earSize * 0.55f,
                    a.earSize * 0.3f), a.dark, {}, {}, 6, 4);
        break;
      case Ears::Pointed:
        b.Cone("Head", earBase, glm::vec3(x * 0.25f, 1, -0.15f), a.earSize * 0.42f, a.earSize, Shade(a.fur, 0.85f), 5);
        break;
      case Ears::Long: {
        // The vector isn't normalized, so the ear is a little longer than earSize. The rabbit's
        // 0.13 gives a tip 0.13 up, 0.033 outward and 0.046 back.
        const glm::vec3 tip = earBase + glm::vec3(x * 0.25f, 1, -0.35f) * a.earSize;
        b.Capsule("Head", earBase, tip, a.earSize * 0.14f, a.fur, {}, {}, {1, 1, 0.45f}, 6);
        // The inner ear borrows the nose's colour. It is a thinner capsule moved toward the front
        // and ending short of the tip, so that the fur still frames it.
        b.Capsule("Head", earBase + glm::vec3(0, 0.08f, 0.06f) * a.earSize, tip + glm::vec3(0, -0.05f, 0.05f) * a.earSize,
                  a.earSize * 0.08f, a.nose, {}, {}, {1, 1, 0.4f}, 5);
        break;
      }
    }
  }

  // Tail.
  const glm::vec3 tail1 = b.At("Tail1"), tail2 = b.At("Tail2");
  // Worked out for all three tail shapes, even for Puff, which doesn't use it. The two tail bones
  // must lie apart, or normalizing would give no usable direction.
  const glm::vec3 tailDir = glm::normalize(tail2 - tail1);
  switch (a.tail) {
    case Tail::Stub:
      b.Ellipsoid("Tail1", tail1 + tailDir * a.tailRadius * 0.4f, glm::vec3(a.tailRadius), a.fur, {}, {}, 6, 4);
      break;
    case Tail::Puff:
      b.Ellipsoid("Tail1", tail1 + glm::vec3(0, a.tailRadius * 0.4f, -a.tailRadius * 0.3f), glm::vec3(a.tailRadius),
                  a.belly, {}, {}, 7, 5);
      break;
    case Tail::Brush: {
      b.Capsule("Tail1", tail1, tail2, a.tailRadius, a.fur, b.Across("Hips", tail1, tailDir),
                b.Across("Tail2", -tailDir), {1, 1, 1}, 6);
      // No further bone marks the tail's end, so the tip is found by carrying on past Tail2 in the
      // same direction for 1.05 times the first segment. The wolf's Tail2 offset has a length of
      // 0.256, which puts the tip about 0.27 beyond that bone.
      const glm::vec3 tip = tail2 + tailDir * glm::length(tail2 - tail1) * 1.05f;
      b.Capsule("Tail2", tail2, tip, a.tailRadius * 1.35f, Shade(a.fur, 0.92f), b.Across("Tail1", tail2, tailDir), {},
                {1, 1, 1}, 6);
      b.Ellipsoid("Tail2", tip, glm::vec3(a.tailRadius * 1.1f), Shade(a.dark, 1.2f), {}, {}, 6, 4);
      break;
    }
  }

  // Legs: thigh, shin, foot and paw.
  for (const char* end : {"Front", "Back"})
    for (const char* side : {"Left", "Right"}) {
      // Gives FrontLeft, FrontRight, BackLeft and BackRight, the prefixes of the leg bones' names.
      // The spelling must match the skeleton's, because the bones are looked up by name.
      const std::string n = std::string(end) + side;
      const bool front = end[0] == 'F';
      // The front legs hang from the chest and the hind legs from the hips, so each thigh blends
      // into the part of the trunk that carries it.
      const std::string body = front ? "Chest" : "Hips";
      const glm::vec3 upper = b.At(n + "UpperLeg"), lower = b.At(n + "LowerLeg"), foot = b.At(n + "Foot");
      // The height comes from the paw alone and not from the foot bone, so paws rest at the ground
      // whatever the length of the legs.
      const glm::vec3 ground(foot.x, a.paw.y * 0.6f, foot.z + 0.1f * a.paw.z);
      const float thigh = a.thigh * (front ? 1.f : a.hindThigh);
      // The thigh begins 0.16 girths above its joint, inside the trunk, so that no gap opens at
      // the top when the leg swings.
      b.Capsule(n + "UpperLeg", upper + glm::vec3(0, G * 0.16f, 0), lower, thigh, a.fur, b.Across(body, upper, kDown),
                b.Across(n + "LowerLeg", kUp), {1, 1, 1}, 7);
      b.Capsule(n + "LowerLeg", lower, foot, a.shin, a.fur, b.Across(n + "UpperLeg", lower, kDown),
                b.Across(n + "Foot", kUp), {1, 1, 1}, 6);
      b.Capsule(n + "Foot", foot, ground, a.shin * 0.85f, Shade(a.fur, 0.88f), b.Across(n + "LowerLeg", foot, kDown), {},
                {1, 1, 1}, 6);
      // The box's centre ends up at 0.6 - 0.3 = 0.3 paw heights, so its underside dips slightly
      // below the ground plane and no light shows beneath.
      b.Box(n + "Foot", ground + glm::vec3(0, -a.paw.y * 0.3f, a.paw.z * 0.25f), a.paw, a.dark);
      // The claws are centred at 0.8 paw lengths while the paw's front is at 0.25 + 0.5 = 0.75.
      // Half the claw's 0.18 carries it to 0.89, so the bear's stick out 0.14 * 0.25 = 0.035 m.
      if (a.claws)
        b.Box(n + "Foot", ground + glm::vec3(0, -a.paw.y * 0.45f, a.paw.z * 0.8f),
              glm::vec3(a.paw.x * 0.8f, a.paw.y * 0.3f, a.paw.z * 0.18f), C(0.86f, 0.82f, 0.72f, 1));
    }
  return Finish(b.Build(name));
}

// Collider, zones, jaws and loot of a four-legged animal from its skeleton and look.
void PlaceAnimalParts(CreatureModel& m, const QuadrupedProportions& p, const AnimalLook& a, bool armed) {
  // Everything below is read from the rest positions, so head or leg offsets have to be changed
  // before this runs. An unarmed animal keeps the weapon fields as the model's defaults leave
  // them.
  const Skeleton& k = m.skeleton;
  const float G = p.girth;
  const glm::vec3 hips = k.RestPosition(k.Find("Hips")), chest = k.RestPosition(k.Find("Chest")),
                  head = k.RestPosition(k.Find("Head"));
  m.fourLegged = true;
  // Axis 2 is Z: the capsule lies along the back, where a humanoid's stands on axis 1.
  m.capsuleAxis = 2;
  m.capsuleRadius = G * 0.55f;
  m.capsuleCentre = {0, hips.y, (hips.z + chest.z) * 0.5f};
  // The 1.3 girths put 0.65 beyond the hips and as much beyond the chest, rounded ends included,
  // which takes in rump and breast but not the whole head.
  m.capsuleHeight = (chest.z - hips.z) + G * 1.3f;
  m.bodyBone = "Spine";
  // Body and head centres are given in the model's space at rest, although the body zone belongs
  // to a bone; the jaws' position below is relative to the head bone instead.
  m.bodyCentre = {0, hips.y - G * 0.05f, (hips.z + chest.z) * 0.5f};
  m.bodySize = {G * 1.05f, G * 1.05f, (chest.z - hips.z) + G * 0.9f};
  m.headCentre = head + glm::vec3(0, 0, a.snoutLength * 0.4f);
  // The sphere is moved forward and widened to take in skull and snout together. For the wolf it
  // is 0.11 * 1.15 + 0.2 * 0.25 = 0.177, centred 0.08 ahead of the head bone, and so reaches
  // 0.257, almost to the snout's end at 0.26.
  m.headRadius = std::max(a.skull.x, a.skull.z) * 1.15f + a.snoutLength * 0.25f;
  if (armed) {
    m.weaponBone = "Head";
    // The jaws: a box round the snout's end, in the head's space.
    m.weaponPosition = glm::vec3(0, -a.snoutDrop - a.snoutRadius * 0.3f, 0.55f * a.skull.z + a.snoutLength * 0.8f);
    // Wider and longer than the snout so that a bite lands slightly before the meshes touch. The
    // wolf's box is 0.18 + 0.08 = 0.26 long round z 0.22 and reaches to 0.35, about 0.09 past the
    // snout.
    m.weaponBoxSize = glm::vec3(a.snoutRadius * 3.2f, a.snoutRadius * 3, a.snoutLength * 0.9f + a.snoutRadius * 2);
  }
  m.dropPosition = {0, 0.25f, (hips.z + chest.z) * 0.5f};
  m.hipsRest = hips.y;
  m.lyingHeight = G * 0.48f;
}

// The heaviest animal, and the one with claws and hump. The skeleton is made from the finished
// proportions, then the head offset is replaced, and after that body and zones are built from the
// changed skeleton.
CreatureModel Bear() {
  QuadrupedProportions p;
  p.bodyLength = 1.1f;
  p.shoulderHeight = 1.0f;
  p.girth = 0.62f;
  p.neckLength = 0.3f;
  p.headLength = 0.4f;
  p.tailLength = 0.12f;
  p.legGirth = 0.13f;
  CreatureModel m;
  m.skeleton = QuadrupedSkeleton(p);
  // A bear carries its big head low and forward, at the height of its shoulders.
  m.skeleton.bones[size_t(m.skeleton.Find("Head"))].offset = {0, 0.0f, 0.3f};
  AnimalLook a;
  a.fur = {0.44f, 0.28f, 0.16f, 1};
  a.belly = {0.60f, 0.43f, 0.27f, 1};
  a.dark = {0.17f, 0.11f, 0.07f, 1};
  a.eyes = {0.05f, 0.03f, 0.02f, 1};
  a.nose = {0.09f, 0.06f, 0.05f, 1};
  a.haunch = {0.55f, 0.56f, 0.6f};
  a.barrel = 0.5f;
  a.chest = {0.56f, 0.6f, 0.58f};
  a.neck = 0.36f;
  a.skull = {0.17f, 0.15f, 0.17f};
  a.snoutLength = 0.14f;
  a.snoutRadius = 0.085f;
  a.snoutDrop = 0.05f;
  a.ears = Ears::Round;
  a.earSize = 0.06f;
  a.tail = Tail::Stub;
  a.tailRadius = 0.07f;
  a.thigh = 0.14f;
  a.shin = 0.11f;
  a.hindThigh = 1.25f;
  a.paw = {0.22f, 0.07f, 0.25f};
  a.hump = true;
  a.claws = true;
  m.body = AnimalBody(m.skeleton, p, a, "BearBody");
  m.skins = Skins("Bear", 0.05f);
  // Has to get the same proportions and look as AnimalBody did, or the zones would no longer fit
  // the mesh.
  PlaceAnimalParts(m, p, a, true);
  return m;
}

CreatureModel Wolf() {
  QuadrupedProportions p;
  p.bodyLength = 0.8f;
  p.shoulderHeight = 0.72f;
  p.girth = 0.36f;
  p.neckLength = 0.32f;
  p.headLength = 0.32f;
  p.tailLength = 0.5f;
  p.legGirth = 0.055f;
  CreatureModel m;
  m.skeleton = QuadrupedSkeleton(p);
  m.skeleton.bones[size_t(m.skeleton.Find("Head"))].offset = {0, 0.1f, 0.24f};
  // Lowers the end of the tail, so that the brush hangs down behind instead of standing out
  // straight.
  m.skeleton.bones[size_t(m.skeleton.Find("Tail2"))].offset = {0, -0.16f, -0.2f};
  // Angled hind legs: the stifle forward, the hock back.
  for (const char* side : {"Left", "Right"}) {
    Skeleton& k = m.skeleton;
    // These offsets are added to what the proportions gave, unlike the head's and tail's, which
    // are replaced. The two steps cancel in height (0.02 - 0.02) and leave the foot 0.07 - 0.11 =
    // 0.04 further back, so the bend doesn't lift the paw.
    k.bones[size_t(k.Find(std::string("Back") + side + "LowerLeg"))].offset += glm::vec3(0, 0.02f, 0.07f);
    k.bones[size_t(k.Find(std::string("Back") + side + "Foot"))].offset += glm::vec3(0, -0.02f, -0.11f);
  }
  AnimalLook a;
  a.fur = {0.52f, 0.52f, 0.54f, 1};
  a.belly = {0.84f, 0.82f, 0.78f, 1};
  a.dark = {0.22f, 0.21f, 0.22f, 1};
  a.eyes = {0.78f, 0.56f, 0.16f, 1};
  a.nose = {0.08f, 0.08f, 0.09f, 1};
  a.haunch = {0.44f, 0.5f, 0.56f};
  a.barrel = 0.44f;
  a.chest = {0.48f, 0.62f, 0.6f};
  a.neck = 0.32f;
  a.skull = {0.078f, 0.075f, 0.11f};
  a.snoutLength = 0.2f;
  a.snoutRadius = 0.04f;
  a.snoutPale = 0.25f;
  a.snoutDrop = 0.03f;
  a.ears = Ears::Pointed;
  a.earSize = 0.1f;
  a.tail = Tail::Brush;
  a.tailRadius = 0.045f;
  a.thigh = 0.07f;
  a.shin = 0.04f;
  a.hindThigh = 1.4f;
  a.paw = {0.08f, 0.04f, 0.1f};
  a.ruff = true;
  a.saddle = 0.45f;
  m.body = AnimalBody(m.skeleton, p, a, "WolfBody");
  m.skins = Skins("Wolf", 0.05f);
  PlaceAnimalParts(m, p, a, true);
  return m;
}

// An unarmed animal. Since head and leg measures are metres and not girths, nearly all the look's
// defaults would be far too big here and are replaced.
CreatureModel Rabbit() {
  QuadrupedProportions p;
  p.bodyLength = 0.22f;
  p.shoulderHeight = 0.2f;
  p.girth = 0.17f;
  p.neckLength = 0.08f;
  p.headLength = 0.1f;
  p.tailLength = 0.06f;
  p.legGirth = 0.022f;
  CreatureModel m;
  m.skeleton = QuadrupedSkeleton(p);
  m.skeleton.bones[size_t(m.skeleton.Find("Head"))].offset = {0, 0.05f, 0.05f};
  AnimalLook a;
  a.fur = {0.78f, 0.64f, 0.44f, 1};
  a.belly = {0.95f, 0.91f, 0.84f, 1};
  a.dark = {0.45f, 0.35f, 0.25f, 1};
  a.eyes = {0.06f, 0.04f, 0.03f, 1};
  a.nose = {0.90f, 0.60f, 0.60f, 1};
  a.haunch = {0.55f, 0.62f, 0.66f};
  a.barrel = 0.48f;
  a.chest = {0.46f, 0.5f, 0.5f};
  a.neck = 0.3f;
  a.skull = {0.045f, 0.048f, 0.055f};
  a.snoutLength = 0.025f;
  a.snoutRadius = 0.024f;
  a.snoutDrop = 0.018f;
  a.ears = Ears::Long;
  a.earSize = 0.13f;
  a.tail = Tail::Puff;
  a.tailRadius = 0.032f;
  a.thigh = 0.026f;
  a.shin = 0.014f;
  // Nearly doubles the hind thigh, from 0.026 to 0.049, for a hopper's heavy hindquarters.
  a.hindThigh = 1.9f;
  a.paw = {0.03f, 0.016f, 0.05f};
  m.body = AnimalBody(m.skeleton, p, a, "RabbitBody");
  m.skins = Skins("Rabbit", 0.05f);
  PlaceAnimalParts(m, p, a, false);
  // Overwrites the height of 0.25 just set by PlaceAnimalParts, which is more than this animal's
  // shoulder height of 0.2, so this line has to stay after that call.
  m.dropPosition = {0, 0.15f, 0};
  return m;
}

// ---------------------------------------------------------------------------------------------------------------
// Humanoid bodies
// ---------------------------------------------------------------------------------------------------------------

// The points of a humanoid skeleton at rest.
struct Frame {
  // The points are copied out of the builder once, in the model's space at rest. Details are
  // placed relative to them, so they follow when the proportions change.
  explicit Frame(const SkinBuilder& b)
      : hips(b.At("Hips")), spine(b.At("Spine")), chest(b.At("Chest")), neck(b.At("Neck")), head(b.At("Head")) {}
  glm::vec3 hips, spine, chest, neck, head;
};

// The colours of a humanoid's regions (a region may be skin or cloth).
struct Dress {
  // Filled by position in the kinds' brace lists, and all members have the same type, so swapping
  // two of them would recolour the bodies without any compile error.
  C pelvis, waist, chest, neck, head;
  // Index 0 is the left side and 1 the right, in the order of the loops in Flesh. The zombie's
  // {shirt, skin} thus leaves a sleeve on the left arm and bares the right one.
  C shoulder[2], upperArm[2], lowerArm[2], hand;
  C thigh[2], shin[2], foot;
};

// A fleshed humanoid: torso, neck, head shape, arms and legs in the dress's colours, thickness from the build.
void Flesh(SkinBuilder& b, const HumanoidProportions& p, const Dress& d, float belly = 1) {
  // Three scales: s for heights, with 1 at a height of 1.72, g for thickness, and hs for the head.
  // The orc gets s = 1.14, g = 1.45 * 1.14 = 1.65 and hs = 1.18 * 1.14 = 1.34. PlaceHumanoidParts
  // and the kinds work them out again with the same formulas, so a change has to be made in all of
  // them.
  const float s = p.height / 1.72f, g = p.build * s, hs = p.headSize * s;
  const Frame f(b);
  b.Ellipsoid("Hips", f.hips + glm::vec3(0, -0.01f * s, 0), glm::vec3(0.165f * g, 0.12f * s, 0.115f * g), d.pelvis,
              b.Across("Spine", kDown), {}, 10, 6);
  // The belly factor thickens this shape alone: the orc's waist is 0.135 * 1.65 * 1.1 = 0.245 in
  // radius, while chest and hips keep their size.
  b.Capsule("Spine", f.spine, f.chest, 0.135f * g * belly, d.waist, b.Across("Hips", f.spine, kUp),
            b.Across("Chest", kDown), {1, 1, 0.8f}, 9);
  b.Ellipsoid("Chest", (f.chest + f.neck) * 0.5f + glm::vec3(0, -0.02f * s, -0.005f * s),
              glm::vec3(0.17f * g, 0.135f * s, 0.105f * g), d.chest, b.Across("Spine", f.chest, kUp),
              b.Across("Neck", kDown), 10, 7);
  b.Capsule("Neck", f.neck, f.head, 0.05f * g, d.neck, b.Across("Chest", f.neck, kUp), b.Across("Head", kDown), {1, 1, 1},
            7);
  b.Ellipsoid("Head", f.head + glm::vec3(0, 0.1f * hs, 0.01f * hs), glm::vec3(0.1f, 0.12f, 0.11f) * hs, d.head,
              b.Across("Neck", f.head, kUp), {}, 9, 7);
  // The arms hang down at rest, so the blends along them point up or down; at the shoulder the
  // limb runs sideways, and there x turns the direction outward or inward for each side.
  for (int i = 0; i < 2; ++i) {
    const std::string n = i == 0 ? "Left" : "Right";
    const float x = i == 0 ? -1.f : 1.f;
    const glm::vec3 shoulder = b.At(n + "Shoulder"), upper = b.At(n + "UpperArm"), lower = b.At(n + "LowerArm"),
                    hand = b.At(n + "Hand");
    b.Ellipsoid(n + "Shoulder", (shoulder + upper) * 0.5f + glm::vec3(0, -0.01f * s, 0),
                glm::vec3(0.085f * g, 0.055f * g, 0.065f * g), d.shoulder[i], b.Across("Chest", shoulder, {x, 0, 0}),
                b.Across(n + "UpperArm", upper, {-x, 0, 0}), 8, 5);
    b.Capsule(n + "UpperArm", upper, lower, 0.052f * g, d.upperArm[i], b.Across(n + "Shoulder", upper, kDown),
              b.Across(n + "LowerArm", kUp), {1, 1, 1}, 7);
    b.Capsule(n + "LowerArm", lower, hand, 0.042f * g, d.lowerArm[i], b.Across(n + "UpperArm", lower, kDown),
              b.Across(n + "Hand", kUp), {1, 1, 1}, 7);
    b.Box(n + "Hand", hand + glm::vec3(0, -0.05f * s, 0.004f * s), glm::vec3(0.055f * g, 0.1f * s, 0.04f * g), d.hand,
          b.Across(n + "LowerArm", hand, kDown));
  }
  for (int i = 0; i < 2; ++i) {
    const std::string n = i == 0 ? "Left" : "Right";
    const glm::vec3 upper = b.At(n + "UpperLeg"), lower = b.At(n + "LowerLeg"), foot = b.At(n + "Foot");
    b.Capsule(n + "UpperLeg", upper, lower, 0.076f * g, d.thigh[i], b.Across("Hips", upper, kDown),
              b.Across(n + "LowerLeg", kUp), {1, 1, 1}, 8);
    b.Capsule(n + "LowerLeg", lower, foot, 0.058f * g, d.shin[i], b.Across(n + "UpperLeg", lower, kDown),
              b.Across(n + "Foot", kUp), {1, 1, 1}, 7);
    // The foot's box is pushed forward of the ankle, so that more of it lies ahead as toes than
    // behind as heel. Its length follows the height scale and its width the build.
    b.Box(n + "Foot", foot + glm::vec3(0, -0.04f * s, 0.045f * s), glm::vec3(0.1f * g, 0.075f * s, 0.23f * s), d.foot,
          b.Across(n + "LowerLeg", foot, kDown));
  }
}

// Collider, zones and loot of a humanoid from its proportions.
void PlaceHumanoidParts(CreatureModel& m, const HumanoidProportions& p) {
  const Skeleton& k = m.skeleton;
  const float s = p.height / 1.72f, g = p.build * s, hs = p.headSize * s;
  const glm::vec3 hips = k.RestPosition(k.Find("Hips")), neck = k.RestPosition(k.Find("Neck")),
                  head = k.RestPosition(k.Find("Head"));
  m.fourLegged = false;
  m.capsuleAxis = 1;
  // At least 0.22, so that a slim build still gets a usable collider. The orc's comes to 0.28 +
  // 0.06 * 1.65 = 0.38.
  m.capsuleRadius = std::max(0.22f, p.shoulderWidth * 0.5f + 0.06f * g);
  m.capsuleHeight = p.height;
  // Half the height, so that the capsule stands on the ground plane with its top at the full
  // height.
  m.capsuleCentre = {0, p.height * 0.5f, 0};
  m.bodyBone = "Chest";
  m.bodyCentre = {0, (hips.y + neck.y) * 0.5f, 0};
  m.bodySize = {p.shoulderWidth + 0.14f * g, neck.y - hips.y + 0.1f * s, 0.28f * g};
  // The same offset from the head bone as the head shape in Flesh. The sphere's 0.13 is a bit more
  // than that shape's largest radius of 0.12.
  m.headCentre = head + glm::vec3(0, 0.1f * hs, 0.01f * hs);
  m.headRadius = 0.13f * hs;
  // Set for the zombie as well: it has no weapon mesh, but its trigger box still needs a bone to
  // follow.
  m.weaponBone = "RightHandMount";
  m.dropPosition = {0, 0.3f, 0.3f};
  m.hipsRest = hips.y;
  m.lyingHeight = 0.13f * g;
}

// Flesh gives the dressed body in one go, and the tatters, sores and face are then added to the
// same builder before Build merges them into one mesh. The scales are worked out again here so
// that these details sit right on the fleshed shapes.
CreatureModel Zombie() {
  HumanoidProportions p;
  p.height = 1.74f;
  p.legLength = 0.86f;
  p.shoulderWidth = 0.4f;
  p.armLength = 0.6f;
  p.build = 0.92f;
  p.headSize = 1.02f;
  CreatureModel m;
  m.skeleton = HumanoidSkeleton(p);
  const float s = p.height / 1.72f, g = p.build * s, hs = p.headSize * s;
  const C skin{0.56f, 0.64f, 0.46f, 1}, shirt{0.50f, 0.44f, 0.36f, 1}, trousers{0.30f, 0.30f, 0.36f, 1},
      rag = Shade(shirt, 0.82f), dark{0.16f, 0.12f, 0.10f, 1}, sore{0.50f, 0.30f, 0.26f, 1};
  SkinBuilder b(m.skeleton, 0.07f * s);
  b.SetFaceted(true);
  // A torn shirt with one sleeve left, trousers ripped off one shin, bare feet.
  const Dress d{trousers, shirt, shirt, skin, skin, {shirt, skin}, {shirt, skin}, {Shade(skin, 0.95f), skin}, skin,
                {trousers, trousers}, {trousers, Shade(skin, 0.93f)}, Shade(skin, 0.9f)};
  Flesh(b, p, d, 0.95f);
  const Frame f(b);
  // Rags hanging from the shirt's hem and the torn trouser leg.
  for (int i = 0; i < 7; ++i) {
    // Steps of 50 degrees, nudged by +9 or -6, so the rags go round the waist unevenly: -156, -91,
    // -56, 9, 44, 109 and 144. Angle 0 is the front, since sine gives x and cosine gives z.
    const float a = glm::radians(-150.f + 50.f * float(i) + (i % 2 ? 9.f : -6.f));
    const glm::vec3 at = f.spine + glm::vec3(0.13f * g * std::sin(a), -0.05f * s - 0.02f * s * float(i % 3),
                                             0.1f * g * std::cos(a));
    // Turning by the same angle about the up axis faces each rag outward, and its small pitch of
    // -6, 0 or 6 degrees keeps the row from looking like a solid band. The blend to the hips lets
    // the hem bend with the pelvis.
    b.Box("Spine", at, glm::vec3(0.05f * g, 0.09f * s + 0.02f * s * float(i % 2), 0.012f), rag, b.Across("Hips", kUp),
          glm::angleAxis(a, kUp) * Turn({float(i % 3) * 6.f - 6.f, 0, 0}));
  }
  const glm::vec3 knee = b.At("RightLowerLeg");
  for (int i = 0; i < 5; ++i) {
    const float a = glm::radians(72.f * float(i));
    // Five strips in steps of 72 degrees close the ring round the knee, at two alternating
    // heights. They are tied to the lower leg alone and so swing with the shin.
    b.Box("RightLowerLeg", knee + glm::vec3(0.06f * g * std::sin(a), -0.06f * s - 0.025f * s * float(i % 2),
                                            0.06f * g * std::cos(a)),
          glm::vec3(0.04f * g, 0.07f * s, 0.012f), Shade(trousers, 0.85f), {}, glm::angleAxis(a, kUp));
  }
  // Sores on the bare arm and the chest, a ragged cuff.
  b.Ellipsoid("RightUpperArm", (b.At("RightUpperArm") + b.At("RightLowerArm")) * 0.5f + glm::vec3(0.045f * g, 0, 0.01f),
              glm::vec3(0.02f, 0.03f, 0.02f) * g, sore, {}, {}, 5, 3);
  b.Ellipsoid("Chest", f.chest + glm::vec3(-0.06f * g, 0.09f * s, 0.1f * g), glm::vec3(0.035f, 0.03f, 0.02f) * g, sore,
              {}, {}, 5, 3);
  // Face: sunken dark eyes, an open mouth, a few tufts of hair.
  const glm::vec3 face = f.head + glm::vec3(0, 0.1f * hs, 0.01f * hs);
  for (float x : {-1.f, 1.f}) {
    b.Ellipsoid("Head", face + glm::vec3(x * 0.04f, 0.01f, 0.088f) * hs, glm::vec3(0.026f, 0.02f, 0.02f) * hs, dark, {},
                {}, 6, 4);
    // The small light dot's front is at 0.101 + 0.008 = 0.109 and the dark socket's at 0.088 +
    // 0.02 = 0.108, so it just breaks through. Moving either a little would hide the dot.
    b.Ellipsoid("Head", face + glm::vec3(x * 0.04f, 0.01f, 0.101f) * hs, glm::vec3(0.008f) * hs,
                C(0.85f, 0.82f, 0.55f, 1), {}, {}, 5, 3);
  }
  b.Box("Head", face + glm::vec3(0, -0.06f, 0.095f) * hs, glm::vec3(0.05f, 0.03f, 0.03f) * hs, dark, {},
        Turn({-10, 0, 4}));
  for (int i = 0; i < 5; ++i) {
    // From -120 to 120 degrees in steps of 60: the tufts stand at the front and the sides, and the
    // back of the head stays bare.
    const float a = glm::radians(-120.f + 60.f * float(i));
    b.Cone("Head", face + glm::vec3(0.08f * std::sin(a), 0.09f, -0.02f + 0.05f * std::cos(a)) * hs,
           glm::vec3(std::sin(a) * 0.4f, 1, -0.3f), 0.025f * hs, 0.05f * hs, C(0.22f, 0.20f, 0.16f, 1), 4);
  }
  m.body = Finish(b.Build("ZombieBody"));
  m.skins = Skins("Zombie", 0.12f);
  PlaceHumanoidParts(m, p);
  // Claws: no model, a box round the right hand.
  m.weaponBoxSize = glm::vec3(0.16f, 0.22f, 0.2f) * g;
  // Set after PlaceHumanoidParts, which names the right hand's mount but leaves the box to each
  // kind.
  m.weaponBoxCentre = {0, 0.02f, 0.03f};
  return m;
}

// The sword lies along +Z with the hand at the origin: pommel at -0.1, guard at 0.12, blade from
// 0.14 to 0.80 and the point beyond. The trigger box in SkeletonKind follows these numbers by
// hand.
std::shared_ptr<Mesh> RustySword() {
  MeshBuilder mb;
  const C steel{0.60f, 0.58f, 0.55f, 1}, rust{0.55f, 0.33f, 0.18f, 1}, grip{0.30f, 0.20f, 0.12f, 1},
      brass{0.62f, 0.50f, 0.28f, 1};
  // The mesh builder keeps its last transform and colour until they are set again, so this sets
  // both for each box; the shapes drawn without it have to do the same themselves.
  auto box = [&](const glm::vec3& centre, const glm::vec3& size, const C& color, const glm::vec3& turn = {}) {
    mb.SetTransform(glm::translate(glm::mat4(1), centre) * glm::mat4_cast(Turn(turn)));
    mb.SetColor(color);
    mb.Box(size);
  };
  box({0, 0, 0.01f}, {0.035f, 0.035f, 0.2f}, grip);
  mb.SetTransform(glm::translate(glm::mat4(1), glm::vec3(0, 0, -0.1f)));
  mb.SetColor(brass);
  mb.Sphere(0.03f, 6, 4);
  box({0, 0, 0.12f}, {0.2f, 0.035f, 0.035f}, brass);
  box({0, 0, 0.47f}, {0.06f, 0.014f, 0.66f}, steel);
  // The point: a flattened pyramid.
  mb.SetTransform(glm::translate(glm::mat4(1), glm::vec3(0, 0, 0.86f)) * glm::mat4_cast(Turn({90, 0, 0})) *
                  glm::scale(glm::mat4(1), glm::vec3(1, 1, 0.24f)));
  // Scaling comes first in the product's effect, before the cone is tipped forward, so its local
  // z, which becomes the blade's thickness, is squeezed to 0.042 * 0.24 = 0.01 to suit the thin
  // blade.
  mb.SetColor(steel);
  mb.Cone(0.042f, 0.14f, 4);
  // Rust blooms and a notch.
  box({0.012f, 0, 0.3f}, {0.04f, 0.017f, 0.12f}, rust);
  // The rust boxes are 0.017 thick on a blade of 0.014, so they stand 1.5 mm proud on both faces;
  // at equal thickness the surfaces would coincide and flicker.
  box({-0.014f, 0, 0.55f}, {0.034f, 0.017f, 0.09f}, Shade(rust, 0.85f));
  box({0.008f, 0, 0.72f}, {0.03f, 0.017f, 0.06f}, rust);
  // The notch isn't cut out: it is a dark box set on the blade's edge at x 0.03, half the width of
  // 0.06.
  box({0.03f, 0, 0.62f}, {0.012f, 0.018f, 0.03f}, C(0.2f, 0.16f, 0.14f, 1));
  auto mesh = FlatShaded(*mb.Build("RustySword"));
  mesh->name = "RustySword";
  // Flat shading yields the mesh that is kept, so the name and the bounds are set on that one
  // before Finish registers it.
  mesh->RecalculateBounds();
  return Finish(mesh);
}

// Doesn't use Flesh or Dress: thin capsules and knobs are laid directly along the bones, with a
// few hard pieces on top.
CreatureModel SkeletonKind() {
  HumanoidProportions p;
  p.height = 1.76f;
  p.legLength = 0.88f;
  p.shoulderWidth = 0.38f;
  p.armLength = 0.58f;
  p.build = 0.9f;
  p.headSize = 1.0f;
  CreatureModel m;
  m.skeleton = HumanoidSkeleton(p);
  // The thickness follows the height alone here, so the build of 0.9 doesn't thin the drawn bones;
  // it still counts in PlaceHumanoidParts, which uses its own scales.
  const float s = p.height / 1.72f, g = s, hs = p.headSize * s;
  const C bone{0.90f, 0.87f, 0.78f, 1}, boneDark{0.74f, 0.70f, 0.60f, 1}, hole{0.10f, 0.08f, 0.07f, 1},
      iron{0.42f, 0.38f, 0.34f, 1}, rust{0.50f, 0.30f, 0.17f, 1}, cloth{0.36f, 0.24f, 0.20f, 1};
  SkinBuilder b(m.skeleton, 0.05f * s);
  b.SetFaceted(true);
  const Frame f(b);
  // Pelvis, spine, ribs, collar bones.
  b.Ellipsoid("Hips", f.hips + glm::vec3(0, 0.01f * s, 0), glm::vec3(0.14f * g, 0.07f * s, 0.08f * g), boneDark,
              b.Across("Spine", kDown), {}, 8, 4);
  b.Capsule("Spine", f.hips + glm::vec3(0, 0.03f * s, -0.03f * s), f.chest, 0.028f * g, bone, b.Across("Hips", f.spine, kUp),
            b.Across("Chest", kDown), {1, 1, 1}, 6);
  b.Capsule("Chest", f.chest, f.neck, 0.03f * g, bone, b.Across("Spine", f.chest, kUp), b.Across("Neck", kDown), {1, 1, 1},
            6);
  // Shared by the four rib rings. In spite of the name it also blends toward the spine near the
  // chest joint, so the lowest ribs give a little when the back bends.
  const auto chestOnly = b.Blended("Chest", b.Across("Spine", f.chest, kUp));
  for (int i = 0; i < 4; ++i) {
    const float y = f.chest.y + (f.neck.y - f.chest.y) * (0.05f + 0.24f * float(i));
    // The ring widths go 0.12, 0.145, 0.145, 0.12, which rounds the cage off at both ends. The
    // heights lie at 0.05, 0.29, 0.53 and 0.77 of the way from chest to neck.
    const float w = (0.12f + 0.025f * float(i < 2 ? i : 3 - i)) * g;
    b.Torus(glm::vec3(0, y, -0.005f * s), w, w * 0.72f, 0.014f * g, i % 2 ? bone : boneDark, chestOnly, 12, 4);
  }
  // The breastbone is centred at 0.45 of the way and 0.7 long, so it runs from 0.1 to 0.8 and ties
  // the rings together in front.
  b.Box("Chest", f.chest + glm::vec3(0, (f.neck.y - f.chest.y) * 0.45f, 0.085f * g),
        glm::vec3(0.03f * g, (f.neck.y - f.chest.y) * 0.7f, 0.02f), bone, b.Across("Spine", f.chest, kUp));
  for (int i = 0; i < 2; ++i) {
    const std::string n = i == 0 ? "Left" : "Right";
    const glm::vec3 shoulder = b.At(n + "Shoulder"), upper = b.At(n + "UpperArm");
    b.Capsule(n + "Shoulder", shoulder + glm::vec3(0, 0, 0.03f * s), upper, 0.018f * g, bone,
              b.Across("Chest", shoulder, {i == 0 ? -1.f : 1.f, 0, 0}), {}, {1, 1, 1}, 5);
  }
  b.Capsule("Neck", f.neck, f.head, 0.022f * g, boneDark, b.Across("Chest", f.neck, kUp), b.Across("Head", kDown),
            {1, 1, 1}, 5);
  // Skull: cranium, cheekbones, jaw, dark sockets and nose hole, teeth; a dented iron cap.
  const glm::vec3 face = f.head + glm::vec3(0, 0.11f * hs, 0.0f);
  b.Ellipsoid("Head", face, glm::vec3(0.092f, 0.1f, 0.105f) * hs, bone, b.Across("Neck", f.head, kUp), {}, 8, 6);
  b.Box("Head", face + glm::vec3(0, -0.075f, 0.04f) * hs, glm::vec3(0.1f, 0.04f, 0.09f) * hs, boneDark, {},
        Turn({8, 0, 0}));
  for (float x : {-1.f, 1.f})
    b.Ellipsoid("Head", face + glm::vec3(x * 0.036f, 0.0f, 0.085f) * hs, glm::vec3(0.027f, 0.025f, 0.02f) * hs, hole, {},
                {}, 6, 4);
  b.Cone("Head", face + glm::vec3(0, -0.035f, 0.1f) * hs, {0, 1, 0.2f}, 0.012f * hs, 0.025f * hs, hole, 3);
  b.Box("Head", face + glm::vec3(0, -0.058f, 0.09f) * hs, glm::vec3(0.06f, 0.014f, 0.012f) * hs, C(0.96f, 0.94f, 0.86f, 1));
  // The rings go from the top down, as in the other lathes here: a height, then the radii in x and
  // z. The first has a radius of 0.001, which all but closes the crown.
  b.Lathe({face.x, face.z - 0.01f * hs},
          {{face.y + 0.108f * hs, 0.001f, 0.001f},
           {face.y + 0.09f * hs, 0.06f * hs, 0.065f * hs},
           {face.y + 0.04f * hs, 0.1f * hs, 0.112f * hs},
           {face.y + 0.02f * hs, 0.104f * hs, 0.116f * hs}},
          iron, b.Blended("Head"), 8);
  b.Box("Head", face + glm::vec3(0, 0.03f, 0.085f) * hs, glm::vec3(0.03f, 0.05f, 0.03f) * hs, rust, {},
        Turn({-15, 0, 0}));
  // Arms and legs: thin bones with knobbed joints; hands and feet of small boxes.
  for (int i = 0; i < 2; ++i) {
    const std::string n = i == 0 ? "Left" : "Right";
    const glm::vec3 upper = b.At(n + "UpperArm"), lower = b.At(n + "LowerArm"), hand = b.At(n + "Hand");
    // The joints' knobs are thicker than the bones (0.033 against 0.02), so they cover the places
    // where two thin capsules meet at an angle.
    b.Ellipsoid(n + "UpperArm", upper, glm::vec3(0.033f * g), boneDark, {}, {}, 6, 4);
    b.Capsule(n + "UpperArm", upper, lower, 0.02f * g, bone, {}, b.Across(n + "LowerArm", kUp), {1, 1, 1}, 5);
    b.Ellipsoid(n + "LowerArm", lower, glm::vec3(0.026f * g), boneDark, b.Across(n + "UpperArm", lower, kDown), {}, 6, 4);
    b.Capsule(n + "LowerArm", lower, hand, 0.016f * g, bone, b.Across(n + "UpperArm", lower, kDown), {}, {1, 1, 1}, 5);
    b.Box(n + "Hand", hand + glm::vec3(0, -0.045f * s, 0), glm::vec3(0.045f, 0.085f, 0.022f) * g, bone);
  }
  for (int i = 0; i < 2; ++i) {
    const std::string n = i == 0 ? "Left" : "Right";
    const glm::vec3 upper = b.At(n + "UpperLeg"), lower = b.At(n + "LowerLeg"), foot = b.At(n + "Foot");
    b.Ellipsoid(n + "UpperLeg", upper, glm::vec3(0.036f * g), boneDark, b.Across("Hips", upper, kDown), {}, 6, 4);
    b.Capsule(n + "UpperLeg", upper, lower, 0.024f * g, bone, {}, b.Across(n + "LowerLeg", kUp), {1, 1, 1}, 5);
    b.Ellipsoid(n + "LowerLeg", lower, glm::vec3(0.032f * g), boneDark, b.Across(n + "UpperLeg", lower, kDown), {}, 6, 4);
    b.Capsule(n + "LowerLeg", lower, foot, 0.02f * g, bone, b.Across(n + "UpperLeg", lower, kDown), {}, {1, 1, 1}, 5);
    b.Box(n + "Foot", foot + glm::vec3(0, -0.045f * s, 0.05f * s), glm::vec3(0.07f, 0.04f, 0.2f) * g, bone);
  }
  // A rotten loincloth on a belt.
  b.Torus(f.hips + glm::vec3(0, 0.04f * s, 0), 0.15f * g, 0.1f * g, 0.014f * g, C(0.30f, 0.20f, 0.12f, 1),
          b.Blended("Hips"), 10, 4);
  // Both cloths hang stiffly from the hips and don't follow the legs, unlike the robe and the
  // kilt, which get their weights from Hanging.
  b.Box("Hips", f.hips + glm::vec3(0, -0.07f * s, 0.09f * g), glm::vec3(0.12f * g, 0.2f * s, 0.012f), cloth, {},
        Turn({-4, 0, 0}));
  b.Box("Hips", f.hips + glm::vec3(0, -0.06f * s, -0.09f * g), glm::vec3(0.14f * g, 0.18f * s, 0.012f),
        Shade(cloth, 0.85f), {}, Turn({4, 0, 0}));
  m.body = Finish(b.Build("SkeletonBody"));
  m.skins = Skins("Skeleton", 0.2f);
  PlaceHumanoidParts(m, p);
  // The plain formula would give about 0.245 for the radius and 0.258 for the body's depth; both
  // are trimmed slightly for a body without flesh, so these lines must follow PlaceHumanoidParts.
  m.capsuleRadius = 0.24f;
  m.bodySize.z = 0.24f;
  m.weaponMesh = RustySword();
  m.weaponMaterial = SkinMaterial("RustySwordMetal", {1, 1, 1, 1}, 0.35f);
  // The blade, along the hand's +Z.
  m.weaponBoxCentre = {0, 0, 0.5f};
  // Centred at 0.5, the box runs from 0.1 to 0.9, from just before the guard almost to the sword's
  // point. It is thicker than the blade, so that a narrow miss still counts.
  m.weaponBoxSize = {0.08f, 0.05f, 0.8f};
  return m;
}

std::shared_ptr<Mesh> GnarledStaff() {
  MeshBuilder mb;
  const C wood{0.26f, 0.18f, 0.13f, 1}, knot{0.20f, 0.14f, 0.10f, 1}, iron{0.22f, 0.20f, 0.22f, 1};
  // Three segments along +Z with a slight kink, knots, and a cage of prongs round the ember at the top.
  const glm::vec3 pts[] = {{0, 0, -0.62f}, {0.015f, 0.01f, 0.1f}, {-0.01f, -0.01f, 0.62f}, {0, 0, 1.0f}};
  mb.SetColor(wood);
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 a = pts[i], c = pts[i + 1];
    const glm::vec3 dz = glm::normalize(c - a);
    // The quaternion turns +Y, the cylinder's axis, onto the segment's direction, so each piece
    // runs from one point of the list to the next.
    mb.SetTransform(glm::translate(glm::mat4(1), (a + c) * 0.5f) * glm::mat4_cast(glm::quat(kUp, dz)));
    // The shaft thins from 0.026 over 0.023 to 0.020. The extra 0.01 of length makes neighbouring
    // pieces overlap and closes the wedge that would open at a kink.
    mb.Cylinder(0.026f - 0.003f * float(i), glm::length(c - a) + 0.01f, 6);
  }
  mb.SetColor(knot);
  for (const glm::vec3& at : {glm::vec3(0.02f, 0, -0.2f), glm::vec3(-0.015f, 0.01f, 0.38f), glm::vec3(0.01f, -0.02f, 0.8f)}) {
    mb.SetTransform(glm::translate(glm::mat4(1), at));
    mb.Sphere(0.035f, 6, 4);
  }
  mb.SetColor(iron);
  mb.SetTransform(glm::translate(glm::mat4(1), glm::vec3(0, 0, 0.98f)) * glm::mat4_cast(Turn({90, 0, 0})));
  mb.Cylinder(0.04f, 0.05f, 6);
  for (int i = 0; i < 4; ++i) {
    const float a = glm::half_pi<float>() * float(i);
    const glm::vec3 base(0.04f * std::cos(a), 0.04f * std::sin(a), 1.0f);
    // The prongs lean outward by about 27 degrees, half a unit out for one along. At z 1.08, where
    // the ember sits, they are some 0.08 from the axis and so clear its radius of 0.055.
    const glm::vec3 dir = glm::normalize(glm::vec3(0.5f * std::cos(a), 0.5f * std::sin(a), 1));
    // Moved by 0.07, about half the prong's length of 0.15, so that its foot sits in the iron
    // collar.
    mb.SetTransform(glm::translate(glm::mat4(1), base + dir * 0.07f) * glm::mat4_cast(glm::quat(kUp, dir)));
    mb.Cone(0.014f, 0.15f, 4);
  }
  auto mesh = FlatShaded(*mb.Build("GnarledStaff"));
  mesh->name = "GnarledStaff";
  mesh->RecalculateBounds();
  return Finish(mesh);
}

// Puts any number of spheres into one mesh, so both eyes can hang on the head as a single
// attachment.
std::shared_ptr<Mesh> EmberGlow(const std::string& name, const std::vector<std::pair<glm::vec3, float>>& spheres) {
  MeshBuilder mb;
  mb.SetColor({1, 0.72f, 0.35f, 1});
  for (const auto& [at, r] : spheres) {
    mb.SetTransform(glm::translate(glm::mat4(1), at));
    mb.Sphere(r, 8, 5);
  }
  auto mesh = FlatShaded(*mb.Build(name));
  mesh->name = name;
  mesh->RecalculateBounds();
  return Finish(mesh);
}

std::shared_ptr<Material> EmberMaterial() {
  auto m = MakeMaterial("EvilEmber", {1, 0.42f, 0.1f, 1});
  m->emission = {1.0f, 0.34f, 0.06f};
  // Leaves the colour unaffected by the scene's light, so eyes and ember stay bright in the dark
  // under the hood.
  m->unlit = true;
  return m;
}

// The robed figure is a fleshed body with wider cloth laid over it. What glows can't be merged
// into the skin, so it becomes attachments that follow a bone with a material of their own.
CreatureModel Evil() {
  HumanoidProportions p;
  p.height = 1.86f;
  p.legLength = 0.92f;
  p.shoulderWidth = 0.4f;
  p.armLength = 0.6f;
  p.build = 0.95f;
  p.headSize = 1.0f;
  CreatureModel m;
  m.skeleton = HumanoidSkeleton(p);
  const float s = p.height / 1.72f, g = p.build * s, hs = p.headSize * s;
  const C robe{0.20f, 0.13f, 0.20f, 1}, robeDark{0.13f, 0.08f, 0.13f, 1}, trim{0.62f, 0.30f, 0.12f, 1},
      face{0.06f, 0.04f, 0.05f, 1}, hands{0.42f, 0.36f, 0.40f, 1};
  SkinBuilder b(m.skeleton, 0.08f * s);
  b.SetFaceted(true);
  // The face is nearly black and the legs take the dark robe colour, so what shows inside the hood
  // or below the skirt reads as shadow.
  const Dress d{robe, robe, robe, robeDark, face, {robe, robe}, {robe, robe}, {robe, robe}, hands,
                {robeDark, robeDark}, {robeDark, robeDark}, robeDark};
  Flesh(b, p, d);
  const Frame f(b);
  // The robe's skirt from the waist to the ankles, swinging with the legs; an ember-red hem and a rope belt.
  const float waistY = f.spine.y, hemY = 0.08f * s;
  // The same weights go to skirt and trim, so the hem band moves with the cloth under it and can't
  // come off as the legs swing.
  const auto skirt = b.Hanging({{waistY, "Spine"}, {f.hips.y, "Hips"}}, f.hips.y - 0.05f * s, hemY, 0.85f);
  b.Lathe({0, 0},
          {{waistY, 0.15f * g, 0.11f * g},
           {f.hips.y, 0.19f * g, 0.14f * g},
           {f.hips.y - 0.35f * s, 0.23f * g, 0.19f * g},
           {hemY + 0.06f * s, 0.27f * g, 0.23f * g},
           {hemY, 0.275f * g, 0.235f * g}},
          robe, skirt, 12);
  // The band's radius of 0.28 is more than the skirt's 0.272 at the same height, and it ends
  // slightly below the hem, so it wraps the edge instead of sinking into it.
  b.Lathe({0, 0}, {{hemY + 0.035f * s, 0.28f * g, 0.24f * g}, {hemY - 0.005f * s, 0.283f * g, 0.243f * g}}, trim, skirt,
          12);
  b.Torus({0, waistY + 0.01f * s, 0}, 0.15f * g, 0.115f * g, 0.014f * g, trim, b.Blended("Spine"), 12, 4);
  // Wide sleeves flaring from the elbows, ember trim at the cuffs.
  for (int i = 0; i < 2; ++i) {
    const std::string n = i == 0 ? "Left" : "Right";
    const glm::vec3 lower = b.At(n + "LowerArm"), hand = b.At(n + "Hand");
    b.Cone(n + "LowerArm", lower + glm::vec3(0, 0.02f * s, 0), hand - lower, 0.075f * g, glm::length(hand - lower) * 0.95f,
           robe, 8);
    // The cuff is placed near the hand but tied to the lower arm, so it stays with the sleeve when
    // the wrist turns.
    b.Custom(glm::translate(glm::mat4(1), hand + glm::vec3(0, 0.03f * s, 0)), trim, b.Blended(n + "LowerArm"),
             [&](MeshBuilder& mb) { mb.Cylinder(0.062f * g, 0.02f * s, 8); });
  }
  // The hood: a cowl round the dark face, peaked at the back, lying on the shoulders.
  const glm::vec3 head = f.head + glm::vec3(0, 0.1f * hs, 0.01f * hs);
  b.Ellipsoid("Head", head + glm::vec3(0, 0.015f, -0.025f) * hs, glm::vec3(0.125f, 0.14f, 0.13f) * hs, robe,
              b.Across("Neck", f.head, kUp), {}, 10, 7);
  b.Cone("Head", head + glm::vec3(0, 0.08f, -0.09f) * hs, {0, 0.7f, -1}, 0.07f * hs, 0.16f * hs, robeDark, 6);
  // The front of this panel is at 0.1 + 0.025 = 0.125, ahead of the hood's front at 0.13 - 0.025 =
  // 0.105, so the dark face shows without an opening being cut into the hood.
  b.Box("Head", head + glm::vec3(0, 0.0f, 0.1f) * hs, glm::vec3(0.15f, 0.2f, 0.05f) * hs, face, {}, Turn({-4, 0, 0}));
  b.Lathe({0, -0.01f * s},
          {{f.neck.y + 0.06f * s, 0.1f * g, 0.09f * g},
           {f.neck.y - 0.03f * s, 0.2f * g, 0.14f * g},
           {f.neck.y - 0.09f * s, 0.25f * g, 0.16f * g}},
          robeDark, b.Blended("Chest", b.Across("Neck", f.neck, kDown)), 12);
  b.Ellipsoid("Chest", (f.chest + f.neck) * 0.5f + glm::vec3(0, 0, 0.1f * g), glm::vec3(0.025f, 0.035f, 0.012f) * g, trim,
              {}, {}, 6, 4);
  m.body = Finish(b.Build("EvilBody"));
  m.skins = Skins("Evil", 0.06f);
  PlaceHumanoidParts(m, p);
  // Widened from the formula's 0.26, and the body's depth from 0.29 to 0.34, to allow for the
  // robe.
  m.capsuleRadius = 0.3f;
  m.bodySize.z = 0.34f;
  // The staff: held a third of the way up, along the hand's +Z; the trigger round its head.
  m.weaponMesh = GnarledStaff();
  m.weaponMaterial = SkinMaterial("GnarledStaffWood", {1, 1, 1, 1}, 0.1f);
  // The box covers z 0.825 to 1.175, the prongs and the ember, so the shaft itself doesn't hit.
  m.weaponBoxCentre = {0, 0, 1.0f};
  m.weaponBoxSize = {0.2f, 0.2f, 0.35f};
  const auto ember = EmberMaterial();
  // An attachment's position is relative to its bone, hence the head bone's position is taken off
  // again. The eyes sit at 0.128, just ahead of the face panel's front at 0.125; further back they
  // would vanish in it.
  m.attachments.push_back({"EyesGlow", "Head", head - f.head + glm::vec3(0, 0.012f, 0.128f) * hs, glm::quat(1, 0, 0, 0),
                           EmberGlow("EvilEyes", {{{-0.035f * hs, 0, 0}, 0.015f * hs}, {{0.035f * hs, 0, 0}, 0.015f * hs}}),
                           ember});
  // On the same mount as the staff, at the height of its prongs, so the ember stays in its cage
  // without being part of the staff's mesh.
  m.attachments.push_back({"StaffEmber", "RightHandMount", {0, 0, 1.08f}, glm::quat(1, 0, 0, 0),
                           EmberGlow("StaffEmber", {{{0, 0, 0}, 0.055f}}), ember});
  return m;
}

// Lies along +Z like the other weapons, but its blade is off the axis: the slab is centred at y
// -0.1, which the orc's trigger box has to repeat.
std::shared_ptr<Mesh> Cleaver() {
  MeshBuilder mb;
  const C iron{0.36f, 0.35f, 0.36f, 1}, edge{0.70f, 0.70f, 0.68f, 1}, wrap{0.40f, 0.26f, 0.14f, 1},
      rust{0.46f, 0.28f, 0.16f, 1};
  auto box = [&](const glm::vec3& centre, const glm::vec3& size, const C& color, const glm::vec3& turn = {}) {
    mb.SetTransform(glm::translate(glm::mat4(1), centre) * glm::mat4_cast(Turn(turn)));
    mb.SetColor(color);
    mb.Box(size);
  };
  mb.SetColor(wrap);
  mb.SetTransform(glm::translate(glm::mat4(1), glm::vec3(0, 0, 0.06f)) * glm::mat4_cast(Turn({90, 0, 0})));
  mb.Cylinder(0.025f, 0.42f, 6);
  box({0, 0, -0.17f}, {0.06f, 0.06f, 0.05f}, iron);
  // The blade hangs below the spine line: a broad slab, a bright edge, a hooked tip, rust and rivets.
  box({0, -0.1f, 0.62f}, {0.026f, 0.26f, 0.66f}, iron);
  // The bright strip spans y -0.26 to -0.22 while the slab ends at -0.23, so it overlaps by 0.01
  // and forms the lower rim. Being thinner than the slab, it looks ground down.
  box({0, -0.24f, 0.6f}, {0.02f, 0.04f, 0.62f}, edge);
  box({0, -0.05f, 0.98f}, {0.024f, 0.2f, 0.12f}, iron, {-25, 0, 0});
  // Rust and rivets are thicker than the slab's 0.026 (0.03 and 0.034), so they stand out on both
  // faces.
  box({0, -0.06f, 0.4f}, {0.03f, 0.1f, 0.12f}, rust);
  box({0, -0.14f, 0.8f}, {0.03f, 0.08f, 0.09f}, Shade(rust, 0.85f));
  for (float z : {0.34f, 0.5f}) box({0, 0.0f, z}, {0.034f, 0.03f, 0.03f}, edge);
  auto mesh = FlatShaded(*mb.Build("OrcCleaver"));
  mesh->name = "OrcCleaver";
  mesh->RecalculateBounds();
  return Finish(mesh);
}

// The broadest build. Armour and kilt are sized with g like the flesh, so they grow with the body
// when build is changed.
CreatureModel Orc() {
  HumanoidProportions p;
  p.height = 1.96f;
  p.legLength = 0.9f;
  p.shoulderWidth = 0.56f;
  p.hipWidth = 0.24f;
  p.armLength = 0.66f;
  p.build = 1.45f;
  p.headSize = 1.18f;
  CreatureModel m;
  m.skeleton = HumanoidSkeleton(p);
  const float s = p.height / 1.72f, g = p.build * s, hs = p.headSize * s;
  const C skin{0.40f, 0.56f, 0.27f, 1}, leather{0.42f, 0.27f, 0.15f, 1}, fur{0.36f, 0.30f, 0.22f, 1},
      iron{0.34f, 0.34f, 0.36f, 1}, tusk{0.94f, 0.90f, 0.78f, 1}, hair{0.12f, 0.10f, 0.08f, 1},
      trousers{0.30f, 0.24f, 0.18f, 1};
  SkinBuilder b(m.skeleton, 0.08f * s);
  b.SetFaceted(true);
  const Dress d{leather, skin, skin, skin, skin, {skin, skin}, {skin, skin}, {Shade(skin, 0.96f), Shade(skin, 0.96f)},
                Shade(skin, 0.92f), {trousers, trousers}, {leather, leather}, Shade(leather, 0.7f)};
  Flesh(b, p, d, 1.1f);
  const Frame f(b);
  // A leather kilt over the thighs, a belt with an iron buckle, a strap across the chest.
  const auto kilt = b.Hanging({{f.spine.y, "Spine"}, {f.hips.y, "Hips"}}, f.hips.y, f.hips.y - 0.35f * s, 0.7f);
  b.Lathe({0, 0},
          {{f.spine.y - 0.01f * s, 0.18f * g, 0.13f * g},
           {f.hips.y - 0.04f * s, 0.2f * g, 0.15f * g},
           {f.hips.y - 0.3f * s, 0.23f * g, 0.18f * g}},
          leather, kilt, 10);
  b.Torus({0, f.spine.y - 0.02f * s, 0}, 0.18f * g, 0.135f * g, 0.02f * g, Shade(leather, 0.7f), b.Blended("Spine"), 10, 4);
  b.Box("Spine", {0, f.spine.y - 0.02f * s, 0.14f * g}, glm::vec3(0.07f, 0.06f, 0.02f) * g, iron);
  // One box through the whole chest: its depth of 0.23 is more than the chest shape's 0.21, so the
  // strap comes out in front and behind. The roll of 38 degrees makes it run slantwise.
  b.Box("Chest", (f.chest + f.neck) * 0.5f + glm::vec3(0, 0, 0.0f), glm::vec3(0.05f * g, 0.5f * s, 0.23f * g),
        Shade(leather, 0.8f), b.Across("Spine", f.chest, kUp), Turn({0, 0, 38}));
  // Shoulder pads of iron and fur, bracers.
  for (int i = 0; i < 2; ++i) {
    const std::string n = i == 0 ? "Left" : "Right";
    const float x = i == 0 ? -1.f : 1.f;
    const glm::vec3 upper = b.At(n + "UpperArm"), lower = b.At(n + "LowerArm"), hand = b.At(n + "Hand");
    b.Ellipsoid(n + "UpperArm", upper + glm::vec3(x * 0.02f * g, 0.04f * s, 0), glm::vec3(0.1f, 0.07f, 0.1f) * g, iron, {},
                {}, 7, 4);
    // Wider but flatter than the iron cap, and set lower, so the fur shows as a rim beneath it.
    // Both pieces are stiff on the upper arm and lift with it.
    b.Ellipsoid(n + "UpperArm", upper + glm::vec3(x * 0.0f, 0.015f * s, 0), glm::vec3(0.11f, 0.04f, 0.11f) * g, fur, {},
                {}, 7, 3);
    // The bracer covers the forearm from 45 to 90 percent of its length, with a radius of 0.05
    // over the arm's 0.042. Lying on one bone, it needs no blend.
    b.Capsule(n + "LowerArm", glm::mix(lower, hand, 0.45f), glm::mix(lower, hand, 0.9f), 0.05f * g, leather, {}, {},
              {1, 1, 1}, 6);
  }
  // Head: heavy jaw, brow, tusks, small pointed ears, a topknot; little yellow eyes.
  const glm::vec3 head = f.head + glm::vec3(0, 0.1f * hs, 0.01f * hs);
  b.Box("Head", head + glm::vec3(0, -0.06f, 0.04f) * hs, glm::vec3(0.17f, 0.08f, 0.13f) * hs, Shade(skin, 0.95f), {},
        Turn({6, 0, 0}));
  b.Box("Head", head + glm::vec3(0, 0.04f, 0.085f) * hs, glm::vec3(0.19f, 0.035f, 0.05f) * hs, Shade(skin, 0.85f), {},
        Turn({-10, 0, 0}));
  b.Ellipsoid("Head", head + glm::vec3(0, -0.005f, 0.11f) * hs, glm::vec3(0.03f, 0.025f, 0.025f) * hs, Shade(skin, 0.9f),
              {}, {}, 5, 3);
  for (float x : {-1.f, 1.f}) {
    // The tusks start beside the mouth and point up, slightly outward and forward; x turns the
    // lean to the proper side.
    b.Cone("Head", head + glm::vec3(x * 0.055f, -0.075f, 0.1f) * hs, {x * 0.25f, 1, 0.3f}, 0.022f * hs, 0.11f * hs,
           tusk, 5);
    b.Cone("Head", head + glm::vec3(x * 0.095f, 0.01f, -0.01f) * hs, {x, 0.35f, -0.4f}, 0.028f * hs, 0.1f * hs,
           Shade(skin, 0.9f), 4);
    b.Ellipsoid("Head", head + glm::vec3(x * 0.045f, 0.015f, 0.1f) * hs, glm::vec3(0.014f) * hs, C(0.95f, 0.72f, 0.15f, 1),
                {}, {}, 5, 3);
  }
  b.Cone("Head", head + glm::vec3(0, 0.1f, -0.03f) * hs, {0, 1, -0.4f}, 0.04f * hs, 0.14f * hs, hair, 5);
  b.Torus(head + glm::vec3(0, 0.115f, -0.04f) * hs, 0.03f * hs, 0.03f * hs, 0.01f * hs, leather, b.Blended("Head"), 8, 3);
  m.body = Finish(b.Build("OrcBody"));
  m.skins = Skins("Orc", 0.12f);
  PlaceHumanoidParts(m, p);
  m.weaponMesh = Cleaver();
  m.weaponMaterial = SkinMaterial("OrcCleaverIron", {1, 1, 1, 1}, 0.3f);
  // Same centre as the blade's slab and a little bigger all round: 0.32 high reaches down to y
  // -0.26, where the bright edge ends.
  m.weaponBoxCentre = {0, -0.1f, 0.62f};
  m.weaponBoxSize = {0.08f, 0.32f, 0.72f};
  return m;
}

// The switch has no default, so a compiler can warn when a new kind is missing; a value outside
// the listed kinds falls through to the wolf.
CreatureModel Make(CreatureKind kind) {
  switch (kind) {
    case CreatureKind::Bear: return Bear();
    case CreatureKind::Wolf: return Wolf();
    case CreatureKind::Rabbit: return Rabbit();
    case CreatureKind::Zombie: return Zombie();
    case CreatureKind::Skeleton: return SkeletonKind();
    case CreatureKind::Evil: return Evil();
    case CreatureKind::Orc: return Orc();
  }
  return Wolf();
}

}  // namespace

// Builds on the first request and returns the stored model from then on. Map entries don't move
// when others are added, so the reference stays good for the rest of the run. The entry is stored
// after Make has returned, so a build that throws leaves nothing behind and the next call tries
// again.
const CreatureModel& ModelOf(CreatureKind kind) {
  static std::map<CreatureKind, CreatureModel> models;
  auto found = models.find(kind);
  if (found != models.end()) return found->second;
  return models.emplace(kind, Make(kind)).first->second;
}

}  // namespace veloria::creature_parts
