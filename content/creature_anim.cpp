// The creatures' clips and controllers. Gaits are sampled from smooth functions of the cycle's phase: four-legged
// walks in lateral sequence and gallops with a flexing spine, whose strides are sized so the planted paws keep
// pace with the kind's walk and run speeds; humanoid walks and runs whose hips ride as high as the planted leg
// allows, each kind with its own arms (a zombie's reaching, a skeleton's lowered sword, an evil enemy's upright
// staff, an orc's swinging cleaver). Attacks, hit reactions and deaths are a few keyed poses. Every clip is made
// once per kind, on that kind's skeleton, and registered by name.
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "content/creature_parts.h"
#include "platform/anim/clip_builder.h"
#include "platform/core/asset.h"

namespace veloria {

namespace {

using creature_parts::CreatureModel;
using creature_parts::ModelOf;

// Clip phases run from 0 to 1, so kTau * p is one full turn per cycle. Gait and idle motions use
// whole multiples of it, so their last sample joins their first without a jump.
constexpr float kTau = glm::two_pi<float>();
constexpr float kPi = glm::pi<float>();

// Subtracting the floor, rather than truncating, also wraps negative phases upwards: -0.25 gives
// 0.75.
float Fract(float x) { return x - std::floor(x); }

// A smooth bump of height 1 at `centre` on the unit circle of phases, `width` wide.
float Bump(float phase, float centre, float width) {
  // The signed distance the short way round the circle, from -0.5 to 0.5. For phase 0.95 and
  // centre 0.05, 0.9 + 1.5 = 2.4 leaves 0.4, so d is -0.1 and not 0.9. The extra whole turn keeps
  // fmod's argument positive, because fmod keeps the sign of a negative input.
  const float d = std::fmod(phase - centre + 1.5f, 1.f) - 0.5f;
  // A Gaussian: at a distance of `width` from the centre the bump has fallen to about 0.37, so
  // `width` is a half width and the curve reaches somewhat beyond it.
  return std::exp(-(d / width) * (d / width));
}

// A pose: angles by bone and a shift of the hips from their rest place.
struct Pose {
  // The shift is kept apart from the angles because the two kinds of clip use it differently:
  // KeyPose adds it to the hips' rest offset, while QuadCycle copies its height into the angles'
  // hipsHeight.
  ClipPose angles;
  glm::vec3 shift{0};
  Pose& Turn(const std::string& bone, const glm::vec3& degrees) {
    angles.Turn(bone, degrees);
    return *this;
  }
};

// Keys a pose at a time: its angles and the hips' place.
void KeyPose(ClipBuilder& cb, const Skeleton& k, float time, const Pose& p) {
  // The hips' key is an absolute place, the rest offset plus the shift, so a zero shift means
  // standing at rest height. Any hipsHeight in the angles is not read here; a keyed pose has to
  // move the hips through `shift`.
  cb.Key(time, p.angles.angles);
  cb.Move("Hips", time, k.Offset("Hips") + p.shift);
}

// ---------------------------------------------------------------------------------------------------------------
// Four-legged animals
// ---------------------------------------------------------------------------------------------------------------

const char* const kLegs[4] = {"FrontLeft", "FrontRight", "BackLeft", "BackRight"};

// QuadStyleOf fills this by position in brace lists, so adding or reordering a field means
// changing each of those lists too.
struct QuadGait {
  float cycle;        // seconds of one stride of every leg
  float duty;         // share of the stride a paw is planted
  float speed;        // metres per second the planted paws move back
  float lift;         // knee bend at the top of the swing, degrees
  float bob;          // hips rise and fall, metres
  float flex;         // spine flexing of a gallop, degrees
  float phase[4];     // each leg's phase offset, in kLegs order
  float nod;          // head nod, degrees
  float events[2];    // phases of the footfall hooks
};

// `neck`, `head` and `tail` are the base angles that the gaits and the idle add their nods and
// sways to. A null hook means that the clip gets no such event; the rabbit leaves `attackHook`
// null, so its thump carries none.
struct QuadStyle {
  QuadGait walk, run;
  float neck = 0, head = 0;    // carriage of the neck and head, degrees
  float tail = 0, wag = 6;     // carriage and sway of the tail
  enum { Lunge, Rear, Thump } attack = Lunge;
  const char* attackHook = nullptr;
  const char* deathHook = nullptr;
};

// The height of the front left leg's top joint in the rest pose stands for the length of all four
// legs. It sizes the stride and scales many of the keyed shifts, so large and small kinds move in
// proportion.
float LegLength(const Skeleton& k) { return k.RestPosition(k.Find("FrontLeftUpperLeg")).y; }

// A leg's angles at its own phase (0: the paw comes down in front).
void QuadLeg(Pose& pose, const std::string& leg, float q, float swing, const QuadGait& g) {
  // The caller passes the cycle's phase plus the leg's offset, which can pass 1, so it is wrapped
  // before it is compared with the duty.
  q = Fract(q);
  float thigh, knee;
  // The stride has two parts that meet without a jump: planted, the thigh goes steadily from
  // -swing (forward) to +swing; in the air it eases back to -swing. The knee is zero at both
  // joins. With a duty of 0.6, q = 0.3 is halfway through the planted part, so the thigh is at 0
  // and the knee at 4 degrees.
  if (q < g.duty) {
    const float s = q / g.duty;
    thigh = -swing + 2 * swing * s;
    knee = 4 * std::sin(kPi * s);
  } else {
    const float s = (q - g.duty) / (1 - g.duty);
    thigh = swing - 2 * swing * glm::smoothstep(0.f, 1.f, s);
    knee = g.lift * std::sin(kPi * s);
  }
  // Front and hind legs are told apart by the bone name's first letter, so the names in kLegs must
  // keep their "Front" and "Back" prefixes. The hind lower leg bends the opposite way and 0.6 as
  // far.
  const bool front = leg[0] == 'F';
  pose.Turn(leg + "UpperLeg", {thigh, 0, 0});
  pose.Turn(leg + "LowerLeg", {front ? knee : -0.6f * knee, 0, 0});
  // The foot turns back 70% of the pitch that the thigh and lower leg add up to, which keeps the
  // paw nearer to level. The two branches differ only because the hind lower leg's angle is -0.6 *
  // knee.
  pose.Turn(leg + "Foot", {front ? -(thigh + knee) * 0.7f : (0.6f * knee - thigh) * 0.7f, 0, 0});
}

// Builds the whole body at phase `p` of a gait: the legs each at their own offset, the trunk, neck
// and tail on waves of one or two periods per cycle. `flex` is zero for the bear's and wolf's
// walks, so their spines only sway sideways there.
Pose QuadGaitPose(const Skeleton& k, const QuadStyle& st, const QuadGait& g, float p) {
  const float legLength = LegLength(k);
  // While planted, a paw must travel speed * cycle * duty, and a leg swinging by ±swing covers 2 *
  // legLength * sin(swing). At 1 m/s with a 0.9 s cycle, a duty of 0.66 and a 0.6 m leg, that is
  // 0.594 / 1.2 = 0.495, or about 30 degrees. The cap of 0.8 keeps asin in its domain and the
  // swing to about 53 degrees; beyond it a higher speed no longer lengthens the stride.
  const float swing = glm::degrees(std::asin(std::min(0.8f, g.speed * g.cycle * g.duty / (2 * legLength))));
  Pose pose;
  for (int i = 0; i < 4; ++i) QuadLeg(pose, kLegs[i], p + g.phase[i], swing, g);
  const float twice = std::cos(2 * kTau * p), once = std::sin(kTau * p);
  // The hips only dip: they are `bob` below rest at phases 0 and 0.5 and back at rest height at
  // 0.25 and 0.75.
  pose.shift = {0, -g.bob * (0.5f + 0.5f * twice), 0};
  pose.Turn("Hips", {-g.flex * 0.5f * once, 2 * once, 0});
  pose.Turn("Spine", {g.flex * once, -1.5f * once, 0});
  pose.Turn("Chest", {g.flex * 0.5f * once, -1.5f * once, 0});
  pose.Turn("Neck", {st.neck - g.nod * twice, 0, 0});
  // The head turns against the neck's nod by 0.6 of it, so the muzzle stays steadier than the
  // neck.
  pose.Turn("Head", {st.head + g.nod * 0.6f * twice, 0, 0});
  pose.Turn("Tail1", {st.tail + 4 * twice, st.wag * once, 0});
  pose.Turn("Tail2", {4 * twice, st.wag * 0.8f * once, 0});
  return pose;
}

// Samples one gait into a looping clip. Changing `cycle` alters the swing angle as well as the
// clip's length, since QuadGaitPose sizes the stride from it.
std::shared_ptr<AnimationClip> QuadCycle(const std::string& name, const Skeleton& k, const QuadStyle& st,
                                         const QuadGait& g) {
  ClipBuilder cb(name, g.cycle, ClipWrap::Loop, &k);
  cb.Sample(16, [&](float p) {
    Pose pose = QuadGaitPose(k, st, g, p);
    // The sampled path returns only the ClipPose, so the shift's height has to be copied into
    // hipsHeight or the bob would be lost.
    pose.angles.hipsHeight = pose.shift.y;
    return pose.angles;
  });
  // Hook phases become seconds by multiplying with the cycle: 0.52 of the bear's 0.9 s walk is
  // 0.468 s. There are two hooks per stride, not one for each paw.
  for (float e : g.events) cb.Event(double(e * g.cycle), "PlayFootSound");
  return cb.Build();
}

// Standing square, breathing, looking about, the tail swaying.
std::shared_ptr<AnimationClip> QuadIdle(const std::string& name, const Skeleton& k, const QuadStyle& st) {
  constexpr float kLength = 4.f;
  return ClipBuilder(name, kLength, ClipWrap::Loop, &k)
      .Sample(12,
              [&](float p) {
                // Breath has two periods in the loop, one every 2 seconds, and the look to either
                // side has one over the full 4 seconds.
                const float breath = std::sin(2 * kTau * p), look = std::sin(kTau * p);
                ClipPose pose;
                // The hips sink by 0 to 0.006 and never rise above rest, so the straight legs are
                // not lifted off the ground.
                pose.hipsHeight = -0.006f * (0.5f + 0.5f * breath);
                pose.Turn("Spine", {0.8f * breath, 0, 0});
                pose.Turn("Chest", {-0.8f * breath, 0, 0});
                pose.Turn("Neck", {st.neck + 4 * std::sin(kTau * p + 1.2f), 16 * look, 0});
                pose.Turn("Head", {st.head - 3 * std::sin(kTau * p + 1.2f), 8 * look, 4 * look});
                pose.Turn("Tail1", {st.tail, st.wag * 1.5f * std::sin(2 * kTau * p), 0});
                pose.Turn("Tail2", {0, st.wag * std::sin(2 * kTau * p - 0.8f), 0});
                // The legs are named with zero angles so that this clip sets them itself instead
                // of leaving them out.
                for (const char* leg : kLegs) {
                  pose.Turn(std::string(leg) + "UpperLeg", {0, 0, 0});
                  pose.Turn(std::string(leg) + "LowerLeg", {0, 0, 0});
                  pose.Turn(std::string(leg) + "Foot", {0, 0, 0});
                }
                return pose;
              })
      .Build();
}

// The standing pose the keyed clips start and end in.
Pose QuadStand(const QuadStyle& st) {
  // The callers copy this pose and then turn single bones in it. The feet, the chest and the
  // second tail bone are not named here, so the keyed four-legged clips hold no angles for them.
  Pose p;
  p.Turn("Neck", {st.neck, 0, 0}).Turn("Head", {st.head, 0, 0}).Turn("Tail1", {st.tail, 0, 0});
  for (const char* leg : kLegs) {
    p.Turn(std::string(leg) + "UpperLeg", {0, 0, 0});
    p.Turn(std::string(leg) + "LowerLeg", {0, 0, 0});
  }
  p.Turn("Hips", {0, 0, 0}).Turn("Spine", {0, 0, 0});
  return p;
}

// Front and hind legs' thigh and knee angles at once.
Pose& QuadLegs(Pose& p, float frontThigh, float frontKnee, float hindThigh, float hindKnee) {
  // Sets left and right alike, changing `p` in place and returning it so that the call can end a
  // return statement.
  for (const char* side : {"Left", "Right"}) {
    p.Turn(std::string("Front") + side + "UpperLeg", {frontThigh, 0, 0});
    p.Turn(std::string("Front") + side + "LowerLeg", {frontKnee, 0, 0});
    p.Turn(std::string("Back") + side + "UpperLeg", {hindThigh, 0, 0});
    p.Turn(std::string("Back") + side + "LowerLeg", {hindKnee, 0, 0});
  }
  return p;
}

// Picks one of three keyed attacks by `st.attack`. Each begins and ends in the standing pose, so
// it can blend from and back into the idle, and its hook fires during the wind-up or the drive
// rather than at the end.
std::shared_ptr<AnimationClip> QuadAttack(const std::string& name, const Skeleton& k, const QuadStyle& st) {
  const Pose stand = QuadStand(st);
  // The angles given here are the bones' whole angles, not additions to the stance. That is why
  // the lunge adds `st.neck` itself, while the rear and the thump give plain neck angles.
  auto pose = [&](glm::vec3 shift, float hips, float neck, float head, float ft, float fk, float ht, float hk) {
    Pose p = stand;
    p.shift = shift;
    p.Turn("Hips", {hips, 0, 0}).Turn("Neck", {neck, 0, 0}).Turn("Head", {head, 0, 0});
    return QuadLegs(p, ft, fk, ht, hk);
  };
  const float size = LegLength(k);
  if (st.attack == QuadStyle::Rear) {
    // Rears up with the forepaws high, then comes down forward with a bite.
    ClipBuilder cb(name, 1.1f, ClipWrap::Hold, &k);
    KeyPose(cb, k, 0.0f, stand);
    // The hips pitch back by 36 degrees and the hind thighs turn by +36, which cancels it: the
    // hind legs stay as upright as in the stand while the trunk goes up.
    KeyPose(cb, k, 0.4f, pose({0, 0.04f, -0.06f}, -36, -14, -18, -70, -35, 36, 0));
    KeyPose(cb, k, 0.62f, pose({0, -0.05f, 0.38f * size}, 6, 22, 14, -32, 12, -8, 6));
    KeyPose(cb, k, 0.82f, pose({0, -0.04f, 0.34f * size}, 4, 18, 8, -26, 10, -6, 4));
    KeyPose(cb, k, 1.1f, stand);
    if (st.attackHook) cb.Event(0.22, st.attackHook);
    return cb.Build();
  }
  if (st.attack == QuadStyle::Thump) {
    // A warning thump of the hind feet.
    ClipBuilder cb(name, 0.5f, ClipWrap::Hold, &k);
    KeyPose(cb, k, 0.0f, stand);
    KeyPose(cb, k, 0.15f, pose({0, 0.02f * size, 0}, -10, -8, 0, 0, 0, 28, -20));
    KeyPose(cb, k, 0.24f, pose({0, -0.03f * size, 0}, 2, 4, 0, 0, 0, -6, 8));
    KeyPose(cb, k, 0.5f, stand);
    if (st.attackHook) cb.Event(0.2, st.attackHook);
    return cb.Build();
  }
  // Crouches, lunges with the jaws, snaps and springs back.
  ClipBuilder cb(name, 0.75f, ClipWrap::Hold, &k);
  KeyPose(cb, k, 0.0f, stand);
  // The shifts are in leg lengths: the crouch draws back by 0.12 of one, then the next key is 0.5
  // forward. With a 0.5 m leg the body travels 0.31 m between 0.22 s and 0.38 s, which makes the
  // snap read as fast.
  KeyPose(cb, k, 0.22f, pose({0, -0.08f * size, -0.12f * size}, 4, st.neck + 16, 6, -10, 12, 18, -12));
  KeyPose(cb, k, 0.38f, pose({0, 0.05f * size, 0.5f * size}, -8, st.neck - 10, -12, -46, 20, 36, 0));
  KeyPose(cb, k, 0.5f, pose({0, 0, 0.48f * size}, -2, st.neck + 8, 16, -30, 10, 20, 0));
  KeyPose(cb, k, 0.75f, stand);
  if (st.attackHook) cb.Event(0.28, st.attackHook);
  return cb.Build();
}

// A flinch: 0.08 s into the hit and 0.32 s back to the stand, so the blow looks sudden and the
// recovery soft.
std::shared_ptr<AnimationClip> QuadReact(const std::string& name, const Skeleton& k, const QuadStyle& st) {
  const Pose stand = QuadStand(st);
  Pose hit = stand;
  hit.shift = {0, 0.03f * LegLength(k), -0.12f * LegLength(k)};
  hit.Turn("Hips", {-4, 0, 7}).Turn("Spine", {-6, 0, 0}).Turn("Neck", {st.neck - 22, 10, 0}).Turn("Head", {st.head - 10, 0, 8});
  QuadLegs(hit, -12, 10, 8, 0);
  ClipBuilder cb(name, 0.4f, ClipWrap::Hold, &k);
  KeyPose(cb, k, 0.0f, stand);
  KeyPose(cb, k, 0.08f, hit);
  KeyPose(cb, k, 0.4f, stand);
  return cb.Build();
}

// Staggers, sinks and rolls onto its side, head down, and lies still.
std::shared_ptr<AnimationClip> QuadDie(const std::string& name, const Skeleton& k, const QuadStyle& st,
                                       const CreatureModel& m) {
  const Pose stand = QuadStand(st);
  // The change in hips height from standing to lying, negative when the body ends lower. KeyPose
  // adds it to the rest offset: with hipsRest 0.8 and lyingHeight 0.25 it is -0.55.
  const float down = m.lyingHeight - m.hipsRest;
  // Makes the three ground poses from one shape. `roll` tips the body onto its side, `bounce`
  // lifts it a little on first contact, `neck` is how far the neck has dropped, and `legs` scales
  // the sprawl from 0 to 1.
  auto lying = [&](float roll, float bounce, float neck, float legs) {
    Pose p = stand;
    p.shift = {0, down + bounce, 0};
    p.Turn("Hips", {0, 0, roll}).Turn("Neck", {st.neck * 0.3f + neck, -10, -neck}).Turn("Head", {10, 0, -10});
    p.Turn("Tail1", {10, 0, 0});
    return QuadLegs(p, -18 * legs, 25 * legs, 14 * legs, -10 * legs);
  };
  Pose stagger = stand;
  stagger.shift = {0, -0.05f * m.hipsRest, -0.04f * m.hipsRest};
  stagger.Turn("Hips", {0, 0, 12}).Turn("Neck", {st.neck - 18, 0, 0}).Turn("Head", {st.head - 8, 0, 0});
  QuadLegs(stagger, 6, 8, -4, 0);
  Pose sink = stand;
  // Less than half of the drop happens by 0.62 s; the rest falls in the next 0.28 s, so the body
  // seems to give way slowly and then topple.
  sink.shift = {0, down * 0.45f, 0};
  sink.Turn("Hips", {0, 0, 30}).Turn("Neck", {st.neck + 10, 0, -10});
  QuadLegs(sink, -10, 40, 20, -30);
  ClipBuilder cb(name, 1.9f, ClipWrap::Hold, &k);
  KeyPose(cb, k, 0.0f, stand);
  KeyPose(cb, k, 0.28f, stagger);
  KeyPose(cb, k, 0.62f, sink);
  // The roll goes 90, 88, 89 and the bounce goes to zero, so the body settles instead of stopping
  // dead, while neck and legs keep slackening up to 1.9 s. The clip wraps with Hold, so the last
  // key is the pose the body is left in.
  KeyPose(cb, k, 0.9f, lying(90, 0.02f * m.hipsRest, 18, 0.6f));
  KeyPose(cb, k, 1.1f, lying(88, 0, 26, 0.9f));
  KeyPose(cb, k, 1.9f, lying(89, 0, 30, 1));
  if (st.deathHook) cb.Event(0.05, st.deathHook);
  return cb.Build();
}

// Speeds come from the kind's tuning, so the stride follows when those change. Each kind without a
// case of its own gets the rabbit's style.
QuadStyle QuadStyleOf(CreatureKind kind) {
  const CreatureTuning& t = TuningOf(kind);
  QuadStyle st;
  switch (kind) {
    case CreatureKind::Bear:
      // A paw lands where p plus its offset reaches a whole number. Offsets 0.5, 0, 0.75 and 0.25
      // therefore land front right at 0, back left at 0.25, front left at 0.5 and back right at
      // 0.75. The hooks at 0.02 and 0.52 come just after the two front paws.
      st.walk = {0.9f, 0.66f, t.walkSpeed, 28, 0.025f, 0, {0.5f, 0, 0.75f, 0.25f}, 3, {0.02f, 0.52f}};
      // Here the hind paws land at 0.92 and 0 and the front ones at 0.42 and 0.5, in two close
      // pairs. A duty of 0.36 leaves stretches with no paw on the ground, which makes it a gallop.
      st.run = {0.55f, 0.36f, t.runSpeed, 50, 0.06f, 8, {0.5f, 0.58f, 0, 0.08f}, 6, {0.02f, 0.52f}};
      st.neck = 8;
      st.head = 4;
      st.tail = 10;
      st.wag = 3;
      st.attack = QuadStyle::Rear;
      st.attackHook = "AttackSoundBear";
      st.deathHook = "DeathSoundBear";
      break;
    case CreatureKind::Wolf:
      st.walk = {0.68f, 0.6f, t.walkSpeed, 34, 0.015f, 0, {0.5f, 0, 0.75f, 0.25f}, 3, {0.02f, 0.52f}};
      st.run = {0.42f, 0.3f, t.runSpeed, 60, 0.04f, 12, {0.5f, 0.58f, 0, 0.08f}, 5, {0.02f, 0.52f}};
      st.neck = 6;
      st.head = 2;
      st.tail = 40;
      st.wag = 10;
      st.attack = QuadStyle::Lunge;
      st.attackHook = "AttackSoundWolf";
      st.deathHook = "DeathSoundWolf";
      break;
    default:  // the rabbit: hops, forefeet then hind feet together
      // The offsets put the front paws down at 0.5 and 0.55 and the hind paws at 0.98 and 0, so
      // each pair lands almost as one. Even the walk flexes the spine, because it is a hop too.
      st.walk = {0.42f, 0.5f, t.walkSpeed, 40, 0.02f, 10, {0.45f, 0.5f, 0, 0.02f}, 4, {0.02f, 0.5f}};
      st.run = {0.3f, 0.4f, t.runSpeed, 50, 0.04f, 18, {0.45f, 0.5f, 0, 0.02f}, 6, {0.02f, 0.5f}};
      st.neck = -10;
      st.head = 10;
      st.tail = -20;
      st.wag = 2;
      st.attack = QuadStyle::Thump;
      st.deathHook = "RabbitDeathSound";
      break;
  }
  return st;
}

// ---------------------------------------------------------------------------------------------------------------
// Humanoids
// ---------------------------------------------------------------------------------------------------------------

// How a leg moves over a stride, at its own phase (0: the heel strikes in front).
struct LegGait {
  // The values are filled by position, both in HumanStyle's defaults and in HumanStyleOf. The
  // second one, `thighSwing`, must also match the swing given to `cycleFor` there.
  float thighBase, thighSwing;  // hip flexion: mean and half range (negative is forward)
  float kneeRest, kneeLoad, kneeSwing;
  float swingPeak;              // phase of the swing's top
  float pushOff;                // ankle extension at toe-off
};

struct LegAngles {
  float thigh, knee, ankle;
};

// The joint curves are sums of bumps over rest values, so they have no corners and close over the
// cycle. `reach` scales only the thigh's swing; below 1 it shortens the step while the knee bends
// as before.
LegAngles LegAt(float q, const LegGait& g, float reach = 1) {
  q = Fract(q);
  LegAngles a;
  // The 0.06 puts the farthest forward point at q = 0.94, so the leg is already moving back when
  // the heel strikes. With the default walk (-4, 22) the thigh is at about -24.5 degrees at q = 0,
  // against -26 at its farthest.
  a.thigh = g.thighBase - reach * g.thighSwing * std::cos(kTau * (q + 0.06f));
  a.knee = g.kneeRest + g.kneeLoad * Bump(q, 0.12f, 0.09f) + g.kneeSwing * Bump(q, g.swingPeak, 0.14f);
  // Around q = 0.3, with the body over the foot, this cancels the thigh and knee angles so that
  // the sole lies flat. The bump fades it out on either side, leaving the ankle to the terms
  // below.
  const float flat = -(a.thigh + a.knee) * Bump(q, 0.3f, 0.16f);
  // The remaining terms lift the toes at the heel strike (-9), extend the ankle as the foot leaves
  // the ground near 0.56, and lift the toes again near 0.82 so that they clear the ground in the
  // swing.
  a.ankle = flat - 9 * Bump(q, 0.0f, 0.07f) + g.pushOff * Bump(q, 0.56f, 0.08f) - 7 * Bump(q, 0.82f, 0.12f);
  return a;
}

void Leg(ClipPose& pose, const std::string& side, const LegAngles& a) {
  // The outward tilt has to change sign between the sides, or both legs would lean the same way.
  const float sideways = side == "Left" ? -1.f : 1.f;
  pose.Turn(side + "UpperLeg", {a.thigh, 0, sideways * 1.5f});
  pose.Turn(side + "LowerLeg", {a.knee, 0, 0});
  pose.Turn(side + "Foot", {a.ankle, 0, 0});
}

// The hips height (above rest) that puts the lower ankle at its standing height, the pelvis pitched by `pitch`.
float PlantedHips(const Skeleton& k, float pitch, const LegAngles& left, const LegAngles& right) {
  // The lengths are read from the left leg's bone offsets and used for both legs, so the skeleton
  // is taken to be symmetric.
  const float thigh = glm::length(k.Offset("LeftLowerLeg")), shin = glm::length(k.Offset("LeftFoot"));
  auto drop = [&](const LegAngles& a) {
    // The height from hip to ankle. Angles add up down the chain, so the shin's pitch to the
    // vertical is pelvis, thigh and knee together.
    return thigh * std::cos(glm::radians(pitch + a.thigh)) + shin * std::cos(glm::radians(pitch + a.thigh + a.knee));
  };
  // The leg that reaches lower is the one standing. With thigh and shin of 0.4, one leg bent 60
  // degrees at the knee reaches 0.6 and the other, straight at 30 degrees, 0.693; the hips go to
  // 0.693 - 0.8 = -0.107. Taking the smaller reach would push the standing foot into the ground.
  // The result is never above 0.
  return std::max(drop(left), drop(right)) - (thigh + shin);
}

enum class Carry { Reach, Sword, Staff, Cleaver };

// The defaults are live values: the skeleton keeps `walk` and `run` as given here. `hitMoment` is
// in seconds from the clip's start and has an effect only when `attackHook` is set.
struct HumanStyle {
  Carry carry = Carry::Sword;
  float walkCycle = 1, runCycle = 0.7f;
  LegGait walk{-4, 22, 4, 10, 52, 0.72f, 20}, run{-12, 32, 16, 18, 88, 0.66f, 26};
  float lean = 3;     // forward lean of the spine while walking
  float limp = 1;     // the right leg's reach against the left's
  float headTilt = 0;
  bool fallForward = false;
  enum { Slash, Claw, Cast, Chop } attack = Slash;
  const char* attackHook = nullptr;
  float hitMoment = 0.45f;
};

// The arms for a carry at a phase of the stride, swinging by `swing` degrees.
void Arms(ClipPose& pose, Carry carry, float p, float swing) {
  const float c = std::cos(kTau * p);  // 1 with the left leg in front: the right arm forward
  // A free arm: `phase` is the arm's own, with the upper arm forward at 0.5. The elbow closes by a
  // further 0.6 of the swing as the arm comes forward; with elbow 14 and swing 16 it goes from 14
  // to 23.6 degrees.
  auto free = [&](const std::string& side, float phase, float out, float elbow) {
    const float s = side == "Left" ? -1.f : 1.f;
    const float forward = 0.5f - 0.5f * std::cos(kTau * phase);
    pose.Turn(side + "UpperArm", {swing * std::cos(kTau * phase) + 2, 0, s * out});
    pose.Turn(side + "LowerArm", {-(elbow + 0.6f * swing * forward), 0, 0});
    pose.Turn(side + "Hand", {-6, s * 4, 0});
  };
  switch (carry) {
    case Carry::Reach:
      for (const char* side : {"Left", "Right"}) {
        // The reaching arms ignore `swing`. They stay near -80 degrees and move 5 degrees either
        // way, one up as the other goes down.
        const float s = side[0] == 'L' ? -1.f : 1.f;
        const float sway = side[0] == 'L' ? c : -c;
        pose.Turn(std::string(side) + "UpperArm", {-80 + 5 * sway, 0, s * 4});
        pose.Turn(std::string(side) + "LowerArm", {-14 - 4 * sway, 0, 0});
        pose.Turn(std::string(side) + "Hand", {-12, 0, s * 6});
      }
      break;
    case Carry::Sword:
      free("Left", Fract(p + 0.5f), 7, 14);
      // The weapon arm takes a share of the swing, 0.4 here, 0.3 for the staff and 0.6 for the
      // cleaver, and its elbow and hand are fixed so that the weapon keeps its angle.
      pose.Turn("RightUpperArm", {-10 - 0.4f * swing * c, 0, 12});
      pose.Turn("RightLowerArm", {-42, 0, 0});
      pose.Turn("RightHand", {12, 0, 0});
      break;
    case Carry::Staff:
      free("Left", Fract(p + 0.5f), 8, 18);
      pose.Turn("RightUpperArm", {-8 - 0.3f * swing * c, 0, 12});
      pose.Turn("RightLowerArm", {-76, 0, 0});
      pose.Turn("RightHand", {0, 0, 0});
      break;
    case Carry::Cleaver:
      free("Left", Fract(p + 0.5f), 18, 22);
      pose.Turn("RightUpperArm", {-8 - 0.6f * swing * c, 0, 18});
      pose.Turn("RightLowerArm", {-28, 0, 0});
      pose.Turn("RightHand", {58, 0, 0});
      break;
  }
}

// Samples a walk or a run. The legs are solved first, because the hips' height is derived from
// them; the trunk and arms then follow the same stride wave.
std::shared_ptr<AnimationClip> HumanCycle(const std::string& name, const Skeleton& k, const HumanStyle& st, bool run) {
  const LegGait g = run ? st.run : st.walk;
  const float cycle = run ? st.runCycle : st.walkCycle;
  return ClipBuilder(name, cycle, ClipWrap::Loop, &k)
      .Sample(16,
              [&](float p) {
                ClipPose pose;
                const float stride = std::cos(kTau * p);
                // The right leg runs half a cycle after the left. `limp` shortens only the right
                // one, so a value below 1 gives an uneven gait.
                const LegAngles left = LegAt(p, g), right = LegAt(p + 0.5f, g, st.limp);
                // The same pitch must go to PlantedHips and to the hips bone. If they differed,
                // the height would be worked out for a leg at another angle, and the standing foot
                // would float or sink.
                const float pitch = run ? 6.f : 2.f;
                // PlantedHips alone keeps a foot down throughout. The run adds up to 0.03 at
                // phases 0.4 and 0.9, half a stride apart, as the short flight between steps.
                pose.hipsHeight = PlantedHips(k, pitch, left, right) +
                                  (run ? 0.03f * (Bump(p, 0.4f, 0.08f) + Bump(p, 0.9f, 0.08f)) : 0.f);
                pose.Turn("Hips", {pitch, 5 * stride, 3 * std::sin(2 * kTau * p) * st.limp});
                Leg(pose, "Left", left);
                Leg(pose, "Right", right);
                const float lean = st.lean + (run ? 5.f : 0.f);
                // Spine and chest turn against the hips: 5 - 2.5 - 4 leaves the upper body at -1.5
                // degrees of twist while the pelvis goes 5 the other way.
                pose.Turn("Spine", {lean, -2.5f * stride, -1.5f * std::sin(2 * kTau * p)});
                pose.Turn("Chest", {lean * 0.5f, -4 * stride, 0});
                // Spine and chest lean forward by 1.5 times `lean` in all; neck and head take back
                // 0.9 of it, so the face looks ahead more than the trunk does.
                pose.Turn("Neck", {-lean * 0.5f, 0, 0});
                pose.Turn("Head", {-lean * 0.4f + 1.5f * std::cos(2 * kTau * p), 1.5f * stride, st.headTilt});
                Arms(pose, st.carry, p, run ? 30.f : 16.f);
                return pose;
              })
      .Event(0.02 * cycle, "PlayFootSound")
      .Event(0.52 * cycle, "PlayFootSound")
      .Build();
}

// The standing pose, at a phase of the breath (-1..1) and of a slow sway.
ClipPose HumanStance(const HumanStyle& st, float breath, float sway) {
  // `sway` rolls the hips, and the upper legs take the same 1.5 degrees back so that they stay
  // upright under them. The knee bends further on one side at a time, by the sign of the sway.
  ClipPose pose;
  pose.Turn("Hips", {0, 2 * sway, 1.5f * sway});
  pose.Turn("LeftUpperLeg", {-1, 0, -1.5f * sway - 2});
  pose.Turn("RightUpperLeg", {-1, 0, -1.5f * sway + 2});
  pose.Turn("LeftLowerLeg", {4 + 2 * std::max(sway, 0.f), 0, 0});
  pose.Turn("RightLowerLeg", {4 + 2 * std::max(-sway, 0.f), 0, 0});
  pose.Turn("LeftFoot", {-3, 0, 1.5f * sway});
  pose.Turn("RightFoot", {-3, 0, 1.5f * sway});
  pose.Turn("Spine", {st.lean + 0.8f * breath, -sway, -sway});
  pose.Turn("Chest", {-1.2f * breath, -sway, 0});
  pose.Turn("LeftShoulder", {0, 0, -1.5f * breath});
  pose.Turn("RightShoulder", {0, 0, 1.5f * breath});
  pose.Turn("Neck", {-st.lean * 0.5f, 0, 0});
  pose.Turn("Head", {-2, 6 * sway, st.headTilt + 2 * sway});
  // At phase 0.25 the arms' cosine is zero, so the carry stands in its middle position. Of the
  // swing passed here, only a free arm's elbow sees any, about 0.6 degrees either way with the
  // breath.
  Arms(pose, st.carry, 0.25f, 2 * breath);
  return pose;
}

std::shared_ptr<AnimationClip> HumanIdle(const std::string& name, const Skeleton& k, const HumanStyle& st) {
  return ClipBuilder(name, 4.0f, ClipWrap::Loop, &k)
      .Sample(12,
              [&](float p) {
                const float breath = std::sin(2 * kTau * p), sway = std::sin(kTau * p);
                ClipPose pose = HumanStance(st, breath, sway);
                // The base of -0.01 is the same drop that HumanPose adds. Keep the two equal, or
                // the hips would step up or down between the idle and a keyed clip.
                pose.hipsHeight = -0.01f - 0.004f * (0.5f + 0.5f * breath);
                return pose;
              })
      .Build();
}

// A keyed humanoid pose: the stance with changes.
Pose HumanPose(const HumanStyle& st, const glm::vec3& shift, std::initializer_list<std::pair<const char*, glm::vec3>> set) {
  // The listed angles replace the stance's and are not added to it. A bone left out returns to its
  // stance angle at that key, so a bone that must stay turned over several keys has to be listed
  // in each of them.
  Pose p;
  p.angles = HumanStance(st, 0, 0);
  p.shift = shift + glm::vec3(0, -0.01f, 0);
  for (const auto& [bone, degrees] : set) {
    // The stance's entry is removed first so that the bone has one angle in the pose and not two
    // at the same time.
    std::erase_if(p.angles.angles, [&](const auto& e) { return e.first == bone; });
    p.angles.angles.emplace_back(bone, degrees);
  }
  return p;
}

// Each case is a wind-up, a blow and a follow-through between two rest poses. The keys are uneven
// on purpose: the move into the blow is the shortest, 0.18 to 0.2 s, and the return is longer.
std::shared_ptr<AnimationClip> HumanAttack(const std::string& name, const Skeleton& k, const HumanStyle& st) {
  const Pose rest = HumanPose(st, {}, {});
  // The hips' rest height serves as the leg length, and the steps forward and down in the blows
  // are fractions of it.
  const float legs = k.Offset("Hips").y;
  // The length of 1 is a placeholder. Each case assigns a new builder with its own length before
  // it adds keys, since assigning later would throw the keys away.
  ClipBuilder cb(name, 1, ClipWrap::Hold, &k);
  switch (st.attack) {
    case HumanStyle::Slash: {
      cb = ClipBuilder(name, 0.9f, ClipWrap::Hold, &k);
      KeyPose(cb, k, 0.0f, rest);
      KeyPose(cb, k, 0.3f,
              HumanPose(st, {0, -0.02f, -0.04f},
                        {{"Spine", {0, -24, 0}}, {"Chest", {-4, -14, 0}}, {"RightUpperArm", {-160, 0, 25}},
                         {"RightLowerArm", {-50, 0, 0}}, {"RightHand", {0, 0, 0}}, {"LeftUpperArm", {-20, 0, -22}},
                         {"LeftUpperLeg", {-18, 0, -2}}, {"LeftLowerLeg", {20, 0, 0}}}));
      // The blow at 0.48 s: the trunk untwists from -24 to 24 degrees while the arm comes down
      // from -160 to -45, and the hips step 0.16 leg lengths forward over the bent left leg.
      KeyPose(cb, k, 0.48f,
              HumanPose(st, {0, -0.06f * legs, 0.16f * legs},
                        {{"Spine", {16, 24, 0}}, {"Chest", {6, 14, 0}}, {"RightUpperArm", {-45, 0, 8}},
                         {"RightLowerArm", {-10, 0, 0}}, {"RightHand", {50, 0, 0}}, {"LeftUpperArm", {10, 0, -18}},
                         {"LeftUpperLeg", {-30, 0, -2}}, {"LeftLowerLeg", {30, 0, 0}}, {"RightUpperLeg", {10, 0, 2}}}));
      KeyPose(cb, k, 0.62f,
              HumanPose(st, {0, -0.05f * legs, 0.14f * legs},
                        {{"Spine", {14, 30, 0}}, {"RightUpperArm", {-18, 0, -6}}, {"RightLowerArm", {-8, 0, 0}},
                         {"RightHand", {40, 0, 0}}, {"LeftUpperLeg", {-28, 0, -2}}, {"LeftLowerLeg", {28, 0, 0}}}));
      KeyPose(cb, k, 0.9f, rest);
      break;
    }
    case HumanStyle::Claw: {
      cb = ClipBuilder(name, 1.0f, ClipWrap::Hold, &k);
      KeyPose(cb, k, 0.0f, rest);
      KeyPose(cb, k, 0.35f,
              HumanPose(st, {0, 0, -0.05f},
                        {{"Spine", {-8, 0, 0}}, {"Chest", {-6, 0, 0}}, {"Head", {-14, 0, 6}},
                         {"LeftUpperArm", {-140, 0, -22}}, {"RightUpperArm", {-140, 0, 22}},
                         {"LeftLowerArm", {-30, 0, 0}}, {"RightLowerArm", {-30, 0, 0}}}));
      // The hips move 0.2 leg lengths forward as both arms come down together. The arms differ by
      // 4 degrees, so that the two sides do not look mirrored.
      KeyPose(cb, k, 0.55f,
              HumanPose(st, {0, -0.06f * legs, 0.2f * legs},
                        {{"Spine", {26, 0, 0}}, {"Chest", {8, 0, 0}}, {"Head", {-10, 0, 4}},
                         {"LeftUpperArm", {-42, 0, -4}}, {"RightUpperArm", {-38, 0, 4}}, {"LeftLowerArm", {-6, 0, 0}},
                         {"RightLowerArm", {-6, 0, 0}}, {"LeftUpperLeg", {-30, 0, -2}}, {"LeftLowerLeg", {34, 0, 0}}}));
      KeyPose(cb, k, 0.72f,
              HumanPose(st, {0, -0.05f * legs, 0.18f * legs},
                        {{"Spine", {22, 0, 0}}, {"LeftUpperArm", {-30, 0, -8}}, {"RightUpperArm", {-26, 0, 8}},
                         {"LeftUpperLeg", {-28, 0, -2}}, {"LeftLowerLeg", {30, 0, 0}}}));
      KeyPose(cb, k, 1.0f, rest);
      break;
    }
    case HumanStyle::Cast: {
      cb = ClipBuilder(name, 1.2f, ClipWrap::Hold, &k);
      KeyPose(cb, k, 0.0f, rest);
      KeyPose(cb, k, 0.42f,
              HumanPose(st, {0, 0.02f, -0.06f},
                        {{"Spine", {-8, -20, 0}}, {"Chest", {-4, -10, 0}}, {"RightUpperArm", {-150, 0, 22}},
                         {"RightLowerArm", {-30, 0, 0}}, {"RightHand", {-10, 0, 0}}, {"LeftUpperArm", {-40, 0, -30}},
                         {"LeftLowerArm", {-40, 0, 0}}}));
      // The thrust is keyed at 0.6 s, the same moment as the `hitMoment` HumanStyleOf gives the
      // caster. Move one and the other has to follow, or the hook parts from the gesture.
      KeyPose(cb, k, 0.6f,
              HumanPose(st, {0, -0.03f * legs, 0.12f * legs},
                        {{"Spine", {12, 12, 0}}, {"Chest", {6, 6, 0}}, {"RightUpperArm", {-96, 0, 6}},
                         {"RightLowerArm", {-4, 0, 0}}, {"RightHand", {24, 0, 0}}, {"LeftUpperArm", {-70, 0, -34}},
                         {"LeftLowerArm", {-10, 0, 0}}, {"LeftUpperLeg", {-22, 0, -2}}, {"LeftLowerLeg", {22, 0, 0}}}));
      KeyPose(cb, k, 0.82f,
              HumanPose(st, {0, -0.02f * legs, 0.1f * legs},
                        {{"Spine", {10, 10, 0}}, {"RightUpperArm", {-90, 0, 6}}, {"RightLowerArm", {-6, 0, 0}},
                         {"RightHand", {18, 0, 0}}, {"LeftUpperArm", {-50, 0, -30}}}));
      KeyPose(cb, k, 1.2f, rest);
      break;
    }
    case HumanStyle::Chop: {
      cb = ClipBuilder(name, 1.1f, ClipWrap::Hold, &k);
      KeyPose(cb, k, 0.0f, rest);
      KeyPose(cb, k, 0.45f,
              HumanPose(st, {0, 0, -0.06f},
                        {{"Spine", {-12, -10, 0}}, {"Chest", {-6, -8, 0}}, {"RightUpperArm", {-168, 0, 14}},
                         {"RightLowerArm", {-62, 0, 0}}, {"RightHand", {10, 0, 0}}, {"LeftUpperArm", {-50, 0, -30}},
                         {"LeftLowerArm", {-30, 0, 0}}}));
      // The deepest of the blows: the hips drop by 0.1 and move forward by 0.2 leg lengths, the
      // left knee bent to 40 degrees, as the arm falls from -168 to -40.
      KeyPose(cb, k, 0.65f,
              HumanPose(st, {0, -0.1f * legs, 0.2f * legs},
                        {{"Spine", {28, 8, 0}}, {"Chest", {10, 6, 0}}, {"RightUpperArm", {-40, 0, 6}},
                         {"RightLowerArm", {-6, 0, 0}}, {"RightHand", {48, 0, 0}}, {"LeftUpperArm", {-20, 0, -28}},
                         {"LeftUpperLeg", {-34, 0, -3}}, {"LeftLowerLeg", {40, 0, 0}}, {"RightUpperLeg", {12, 0, 3}}}));
      KeyPose(cb, k, 0.85f,
              HumanPose(st, {0, -0.09f * legs, 0.18f * legs},
                        {{"Spine", {24, 6, 0}}, {"RightUpperArm", {-30, 0, 4}}, {"RightHand", {44, 0, 0}},
                         {"LeftUpperLeg", {-30, 0, -3}}, {"LeftLowerLeg", {36, 0, 0}}}));
      KeyPose(cb, k, 1.1f, rest);
      break;
    }
  }
  // The time is in seconds and is not scaled with the clip, so `hitMoment` must lie within the
  // length chosen in the case above.
  if (st.attackHook) cb.Event(double(st.hitMoment), st.attackHook);
  return cb.Build();
}

// The flinch peaks at 0.08 s, eases a little by 0.2 s and is gone at 0.4 s. The spine's angles
// start from `st.lean` because the listed values replace the stance's: a lean of 4 becomes -6 at
// the peak.
std::shared_ptr<AnimationClip> HumanReact(const std::string& name, const Skeleton& k, const HumanStyle& st) {
  ClipBuilder cb(name, 0.4f, ClipWrap::Hold, &k);
  KeyPose(cb, k, 0.0f, HumanPose(st, {}, {}));
  KeyPose(cb, k, 0.08f,
          HumanPose(st, {0, 0, -0.06f},
                    {{"Spine", {st.lean - 10, 6, 0}}, {"Chest", {-10, 6, 0}}, {"Neck", {-8, 0, 0}},
                     {"Head", {-16, -10, 6}}, {"LeftUpperArm", {-30, 0, -30}}, {"LeftLowerArm", {-50, 0, 0}}}));
  KeyPose(cb, k, 0.2f, HumanPose(st, {0, 0, -0.04f}, {{"Spine", {st.lean - 7, 4, 0}}, {"Head", {-10, -6, 4}}}));
  KeyPose(cb, k, 0.4f, HumanPose(st, {}, {}));
  return cb.Build();
}

// Staggers, the knees give, falls back (or, for a zombie, forward onto its face) and lies still.
std::shared_ptr<AnimationClip> HumanDie(const std::string& name, const Skeleton& k, const HumanStyle& st,
                                        const CreatureModel& m) {
  // Multiplying by `f` turns the tilts and the backward shifts round, so one set of keys serves
  // both falls. Angles that do not depend on the direction, such as the buckling knees, are left
  // without it.
  const float f = st.fallForward ? -1.f : 1.f;  // the fall's way: 1 backward
  const float down = m.lyingHeight - m.hipsRest;
  auto lying = [&](float tilt, float bounce, float headTurn) {
    return HumanPose(st, {0, down + bounce, -0.22f * f * m.hipsRest},
                     {{"Hips", {-tilt * f, 8, 0}},
                      {"Spine", {0, 0, 0}},
                      {"Chest", {0, 0, 0}},
                      {"Neck", {0, 0, 0}},
                      {"Head", {8 * f, headTurn, 0}},
                      {"LeftUpperLeg", {-4, 0, -8}},
                      {"RightUpperLeg", {-8, 0, 6}},
                      {"LeftLowerLeg", {8, 0, 0}},
                      {"RightLowerLeg", {16, 0, 0}},
                      {"LeftFoot", {20 * f, 0, 0}},
                      {"RightFoot", {20 * f, 0, 0}},
                      {"LeftUpperArm", {-20, 0, -70}},
                      {"RightUpperArm", {-10, 0, 60}},
                      {"LeftLowerArm", {-20, 0, 0}},
                      {"RightLowerArm", {-35, 0, 0}},
                      {"RightHand", {20, 0, 0}}});
  };
  ClipBuilder cb(name, 2.0f, ClipWrap::Hold, &k);
  KeyPose(cb, k, 0.0f, HumanPose(st, {}, {}));
  KeyPose(cb, k, 0.3f,
          HumanPose(st, {0, -0.03f, -0.08f * f},
                    {{"Hips", {-8 * f, 6, 0}}, {"Spine", {-8 * f, 4, 0}}, {"Head", {-14 * f, 8, 0}},
                     {"LeftUpperArm", {-20, 0, -30}}, {"RightUpperArm", {-20, 0, 30}}}));
  // The knees give here: thighs at -50 and -40 with knees at 85 and 75 fold the legs while the
  // hips sink by 0.36 of their rest height. The spine bends forward for both ways of falling.
  KeyPose(cb, k, 0.75f,
          HumanPose(st, {0, -0.36f * m.hipsRest, -0.1f * f},
                    {{"Hips", {-14 * f, 10, 0}}, {"Spine", {14, 0, 0}}, {"Chest", {8, 0, 0}}, {"Head", {14, 0, 0}},
                     {"LeftUpperLeg", {-50, 0, -6}}, {"RightUpperLeg", {-40, 0, 6}}, {"LeftLowerLeg", {85, 0, 0}},
                     {"RightLowerLeg", {75, 0, 0}}, {"LeftFoot", {-20, 0, 0}}, {"RightFoot", {-20, 0, 0}},
                     {"LeftUpperArm", {-10, 0, -20}}, {"RightUpperArm", {-10, 0, 20}}}));
  // The tilt goes 86, 91, 90: it lands slightly short and raised by 0.03, presses past flat, then
  // settles. The head goes on turning until 2 s, after the body has stopped.
  KeyPose(cb, k, 1.15f, lying(86, 0.03f, 10));
  KeyPose(cb, k, 1.35f, lying(91, 0, 18));
  KeyPose(cb, k, 2.0f, lying(90, 0, 24));
  return cb.Build();
}

HumanStyle HumanStyleOf(CreatureKind kind) {
  const CreatureTuning& t = TuningOf(kind);
  const Skeleton& k = ModelOf(kind).skeleton;
  const float leg = k.Offset("Hips").y;
  // Cycles sized so a stride of the given swing covers the speed: two steps of about 2 × leg × sin(swing).
  auto cycleFor = [&](float speed, float swing) {
    // One cycle is two steps of 2 * leg * sin(swing). With a leg of 0.9, a swing of 22 degrees and
    // 1.5 m/s it is 3.6 * 0.375 / 1.5, about 0.9 s. The floor of 0.1 on the speed avoids dividing
    // by zero, and the clamp keeps very slow or fast kinds to a believable rhythm.
    return std::clamp(4 * leg * std::sin(glm::radians(swing)) / std::max(speed, 0.1f), 0.5f, 1.8f);
  };
  HumanStyle st;
  switch (kind) {
    case CreatureKind::Zombie:
      st.carry = Carry::Reach;
      st.walk = {-2, 16, 8, 8, 40, 0.74f, 10};
      st.run = {-8, 26, 14, 14, 70, 0.68f, 18};
      // The 16 and the 26 repeat the `thighSwing` of the two gaits above. Change them together, or
      // the cycle is timed for a stride that the legs do not take.
      st.walkCycle = cycleFor(t.walkSpeed, 16);
      st.runCycle = cycleFor(t.runSpeed, 26);
      st.lean = 14;
      st.limp = 0.6f;
      st.headTilt = 14;
      st.fallForward = true;
      st.attack = HumanStyle::Claw;
      st.attackHook = "ZombieAttack";
      st.hitMoment = 0.12f;
      break;
    case CreatureKind::Skeleton:
      st.carry = Carry::Sword;
      // The walk and run are HumanStyle's defaults, whose swings are 22 and 32. No attack hook is
      // set for this kind, so its slash carries no event.
      st.walkCycle = cycleFor(t.walkSpeed, 22);
      st.runCycle = cycleFor(t.runSpeed, 32);
      st.lean = 4;
      st.attack = HumanStyle::Slash;
      break;
    case CreatureKind::Evil:
      st.carry = Carry::Staff;
      st.walk = {-3, 18, 6, 6, 40, 0.72f, 12};
      st.run = {-10, 28, 14, 14, 70, 0.66f, 20};
      st.walkCycle = cycleFor(t.walkSpeed, 18);
      st.runCycle = cycleFor(t.runSpeed, 28);
      st.lean = 5;
      st.attack = HumanStyle::Cast;
      st.attackHook = "OnAttack";
      st.hitMoment = 0.6f;
      break;
    default:  // the orc
      st.carry = Carry::Cleaver;
      st.walk = {-4, 20, 8, 12, 52, 0.72f, 18};
      st.run = {-12, 30, 18, 18, 85, 0.66f, 24};
      st.walkCycle = cycleFor(t.walkSpeed, 20);
      st.runCycle = cycleFor(t.runSpeed, 30);
      st.lean = 8;
      st.attack = HumanStyle::Chop;
      break;
  }
  return st;
}

// ---------------------------------------------------------------------------------------------------------------
// Assets
// ---------------------------------------------------------------------------------------------------------------

const char* const kRoleNames[] = {"Idle", "Walk", "Run", "Attack", "React", "Die"};

std::string ClipName(CreatureKind kind, CreatureClipRole role) {
  // The role's number indexes kRoleNames, so that array must keep the enum's order. The result is
  // the name the clip is registered under, and a change to it changes what lookups find.
  return std::string(CreatureKindName(kind)) + kRoleNames[int(role)];
}

// Works out the style again on each call, which is cheap enough because CreatureClip keeps what is
// made. A role outside the enum ends in nullptr.
std::shared_ptr<AnimationClip> MakeClip(CreatureKind kind, CreatureClipRole role) {
  const CreatureModel& m = ModelOf(kind);
  const Skeleton& k = m.skeleton;
  const std::string name = ClipName(kind, role);
  if (m.fourLegged) {
    const QuadStyle st = QuadStyleOf(kind);
    switch (role) {
      case CreatureClipRole::Idle: return QuadIdle(name, k, st);
      case CreatureClipRole::Walk: return QuadCycle(name, k, st, st.walk);
      case CreatureClipRole::Run: return QuadCycle(name, k, st, st.run);
      case CreatureClipRole::Attack: return QuadAttack(name, k, st);
      case CreatureClipRole::React: return QuadReact(name, k, st);
      case CreatureClipRole::Die: return QuadDie(name, k, st, m);
    }
  }
  const HumanStyle st = HumanStyleOf(kind);
  switch (role) {
    case CreatureClipRole::Idle: return HumanIdle(name, k, st);
    case CreatureClipRole::Walk: return HumanCycle(name, k, st, false);
    case CreatureClipRole::Run: return HumanCycle(name, k, st, true);
    case CreatureClipRole::Attack: return HumanAttack(name, k, st);
    case CreatureClipRole::React: return HumanReact(name, k, st);
    case CreatureClipRole::Die: return HumanDie(name, k, st, m);
  }
  return nullptr;
}

using Mode = AnimatorCondition::Mode;
AnimatorCondition If(const char* p) { return {p, Mode::If, 0}; }
AnimatorCondition IfNot(const char* p) { return {p, Mode::IfNot, 0}; }

}  // namespace

std::string_view CreatureStateName(CreatureClipRole role) {
  switch (role) {
    case CreatureClipRole::Idle: return "Idle";
    case CreatureClipRole::Walk:
    // Walking and running share one state, whose blend tree picks between them by speed. These
    // names must match the states that CreatureController creates.
    case CreatureClipRole::Run: return "Walk";
    case CreatureClipRole::Attack: return "Attack";
    case CreatureClipRole::React: return "React";
    case CreatureClipRole::Die: return "Die";
  }
  return "";
}

std::shared_ptr<AnimationClip> CreatureClip(CreatureKind kind, CreatureClipRole role) {
  const std::string name = ClipName(kind, role);
  // A clip already registered under the name wins over a generated one. The static map behind it
  // keeps generated clips alive, so one that has left the registry is added again as the same
  // object and not built anew.
  if (auto clip = AssetRegistry::Find<AnimationClip>(name)) return clip;
  static std::map<std::string, std::shared_ptr<AnimationClip>> made;
  auto found = made.find(name);
  std::shared_ptr<AnimationClip> clip = found != made.end() ? found->second : (made[name] = MakeClip(kind, role));
  AssetRegistry::Add(clip);
  return clip;
}

std::shared_ptr<AnimatorController> CreatureController(CreatureKind kind) {
  const std::string name = std::string(CreatureKindName(kind)) + "Controller";
  if (auto c = AssetRegistry::Find<AnimatorController>(name)) return c;
  static std::map<CreatureKind, std::shared_ptr<AnimatorController>> made;
  // The same two steps as for clips: first the registry, then the controllers made earlier, so a
  // kind keeps one controller object.
  if (auto found = made.find(kind); found != made.end()) {
    AssetRegistry::Add(found->second);
    return found->second;
  }
  const CreatureTuning& t = TuningOf(kind);
  auto c = std::make_shared<AnimatorController>();
  c->name = name;
  c->AddParameter("Moving", ParameterType::Bool);
  c->AddParameter("Attack", ParameterType::Trigger);
  c->AddParameter("React", ParameterType::Trigger);
  c->AddParameter("Die", ParameterType::Trigger);
  // Without a driver the moving state walks.
  c->AddParameter("Speed", ParameterType::Float, t.walkSpeed);

  auto locomotion = std::make_shared<BlendTree>();
  locomotion->parameterX = "Speed";
  // The positions are real speeds in metres per second, the same tuning values the strides were
  // sized from. Set "Speed" to the creature's actual speed, or the feet will not match the ground.
  locomotion->children = {{CreatureClip(kind, CreatureClipRole::Idle), 0},
                          {CreatureClip(kind, CreatureClipRole::Walk), t.walkSpeed},
                          {CreatureClip(kind, CreatureClipRole::Run), t.runSpeed}};
  AnimatorLayer& base = c->AddLayer("Base");
  auto clipState = [&](const char* state, CreatureClipRole role, bool loop) {
    base.states.push_back({state, 1, loop, 1, {}, {CreatureClip(kind, role), nullptr}});
  };
  clipState("Idle", CreatureClipRole::Idle, true);
  // This state has the blend tree in place of a clip; the others are made by `clipState` with a
  // clip and no tree.
  base.states.push_back({"Walk", 1, true, 1, {}, {nullptr, locomotion}});
  clipState("Attack", CreatureClipRole::Attack, false);
  clipState("React", CreatureClipRole::React, false);
  clipState("Die", CreatureClipRole::Die, false);
  base.defaultState = "Idle";

  auto& tr = base.transitions;
  // Death wins from every state and is never left.
  tr.push_back({"*", "Die", {If("Die")}, std::nullopt, 0.12f});
  // React has no transition to itself, so a further hit during the flinch does not restart it.
  // Attack and React can each interrupt the other.
  for (const char* from : {"Idle", "Walk", "Attack"}) tr.push_back({from, "React", {If("React")}, std::nullopt, 0.06f});
  for (const char* from : {"Idle", "Walk", "React"}) tr.push_back({from, "Attack", {If("Attack")}, std::nullopt, 0.1f});
  tr.push_back({"Idle", "Walk", {If("Moving")}, std::nullopt, 0.2f});
  tr.push_back({"Walk", "Idle", {IfNot("Moving")}, std::nullopt, 0.25f});
  // Both ways out wait for the clip's end (1.0). The one to Walk stands first because the one to
  // Idle has no condition; in the other order a moving creature could drop to Idle before walking
  // on.
  for (const char* from : {"Attack", "React"}) {
    tr.push_back({from, "Walk", {If("Moving")}, 1.0, 0.18f});
    tr.push_back({from, "Idle", {}, 1.0, 0.2f});
  }
  made[kind] = c;
  AssetRegistry::Add(c);
  return c;
}

}  // namespace veloria
