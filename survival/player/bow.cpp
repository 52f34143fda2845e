// The bow's poses, string, crosshair and shots, and the flight and sticking of a shot arrow.
#include "survival/player/bow.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "survival/items/inventory.h"
#include "survival/player/controls.h"

using namespace veloria;

namespace {

// Compares with the object's own active flag first, so SetActive runs only on a change.
// Bow::OnFrame relies on this because it calls here three times every frame. An unset or expired
// reference is skipped.
void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (SceneObject* o = object.Get())
    if (o->ActiveSelf() != shown) o->SetActive(shown);
}

/// Puts `object` at `pose`'s world pose, then under `parent` keeping that pose.
void PlaceUnder(SceneObject& object, const Ref<SceneObject>& pose, const Ref<SceneObject>& parent) {
  // The pose is written in world space before the parent changes, and the SetParent call keeps
  // that world pose, so the object lands exactly on the marker whatever the new parent's transform
  // is. The two halves are independent: without a pose the object stays where it is, and without a
  // parent it keeps the old one.
  if (SceneObject* p = pose.Get()) {
    object.transform().SetPosition(p->transform().Position());
    object.transform().SetRotation(p->transform().Rotation());
  }
  if (SceneObject* up = parent.Get())
    if (object.transform().Parent() != &up->transform()) object.transform().SetParent(&up->transform(), true);
}

// An arrow that never meets anything (shot into the sky over the sea) is removed after this long in flight.
constexpr float kLongestFlight = 20;

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Bow
// ---------------------------------------------------------------------------------------------------------------

void Bow::OnStart() {
  // Each reference is replaced only when a component is found, so a value already set in the
  // registered field survives a failed lookup.
  if (AudioEmitter* a = GetComponent<AudioEmitter>()) bowAudio = Ref<AudioEmitter>(*a);
  if (CrossHair* c = GetWorld().FindComponent<CrossHair>(true)) crossHair = Ref<SceneObject>(c->Object());
}

// Copies the inventory's arrow totals into bowSettings once per frame. Fire tests these copies
// rather than the slots, so it works from the numbers of the last frame. With no inventory both
// counts become 0, which makes Fire refuse to shoot.
void Bow::OnFrame() {
  Inventory* inventory = Inventory::instance.Get();
  bowSettings.SilverArrowCount = inventory ? float(inventory->SilverArrowQuantity) : 0.f;
  bowSettings.GoldArrowCount = inventory ? float(inventory->GoldArrowQuantity) : 0.f;
  const bool gold = inventory && inventory->isGoldArrow;
  // The two heads are exclusive and follow the player's choice of ammunition; without an inventory
  // the ordinary head is shown.
  SetShown(GoldArrowHead, gold);
  SetShown(ArrowHead, !gold);
  SetShown(ArrowAvalable, bowSettings.GoldArrowCount >= 1 || bowSettings.SilverArrowCount >= 1);
  // The input system gets the same counts as the bow, so both judge the ammunition from one
  // snapshot.
  if (InputSystem* input = InputSystem::instance.Get()) {
    input->GoldArrowCount = bowSettings.GoldArrowCount;
    input->SilverArrowCount = bowSettings.SilverArrowCount;
  }
}

// Once parented, the bow moves with EquipParent and needs no update per frame. UnEquipBow does the
// same with the other pair of markers.
void Bow::EquipBow() { PlaceUnder(Object(), bowSettings.EquipPos, bowSettings.EquipParent); }

void Bow::UnEquipBow() { PlaceUnder(Object(), bowSettings.UnEquipPos, bowSettings.UnEquipParent); }

// Moves the crosshair to a world position, turns it toward the main camera and restores full
// scale, undoing RemoveCrosshair. Without a main camera it keeps its last rotation.
void Bow::ShowCrosshair(glm::vec3 crosshairPos) {
  SceneObject* c = crossHair.Get();
  if (!c) return;
  c->transform().SetPosition(crosshairPos);
  if (Camera* cam = Camera::Main(GetWorld())) c->transform().LookAt(cam->transform().Position());
  c->transform().localScale = glm::vec3(1);
}

// Hides by scaling to zero, leaving the object's active state alone; ShowCrosshair must run again
// to bring it back.
void Bow::RemoveCrosshair() {
  if (SceneObject* c = crossHair.Get()) c->transform().localScale = glm::vec3(0);
}

// Shows the nocked arrow, with its sound if a clip is set. No ammunition is spent here: that
// happens in Fire, once a real arrow has been spawned.
void Bow::PickArrow() {
  if (AudioEmitter* a = bowAudio.Get())
    if (bowSettings.drawArrowAudio) a->PlayOneShot(bowSettings.drawArrowAudio);
  SetShown(bowSettings.arrowPos, true);
}

void Bow::DisableArrow() { SetShown(bowSettings.arrowPos, false); }

// The pull marker serves as both pose and parent, so the string snaps to it and then follows it
// until ReleaseString puts it back under its initial parent.
void Bow::PullString() {
  if (SceneObject* s = bowSettings.bowString.Get())
    PlaceUnder(*s, bowSettings.stringHandPullPos, bowSettings.stringHandPullPos);
}

void Bow::ReleaseString() {
  if (SceneObject* s = bowSettings.bowString.Get())
    PlaceUnder(*s, bowSettings.stringInitialPos, bowSettings.stringInitialParent);
}

void Bow::PullAudio() {
  if (AudioEmitter* a = bowAudio.Get())
    if (bowSettings.pullStringAudio) a->PlayOneShot(bowSettings.pullStringAudio);
}

// Spawns an arrow, spends the ammunition and pushes the arrow toward hitPoint. An ordinary arrow
// is required for every shot, gold ones included: with 3 gold and 0 ordinary, this returns at
// once, before any sound.
void Bow::Fire(glm::vec3 hitPoint) {
  if (bowSettings.SilverArrowCount < 1) return;
  // A NaN or infinite aim point would pass straight into the force below, so it is refused before
  // anything is spawned or spent.
  if (!std::isfinite(hitPoint.x) || !std::isfinite(hitPoint.y) || !std::isfinite(hitPoint.z)) {
    Log::Warning("Bow on " + Object().name + ": an aim point that is not a number; no arrow shot");
    return;
  }
  if (AudioEmitter* a = bowAudio.Get())
    if (bowSettings.releaseStringAudio) a->PlayOneShot(bowSettings.releaseStringAudio);
  SceneObject* nock = bowSettings.arrowPos.Get();
  SceneObject* spawn = ArrowSpawnPos.Get();
  // Both positions have fallbacks: the nock falls back to the bow itself, and the spawn point
  // falls back to the nock.
  const glm::vec3 nockAt = nock ? nock->transform().Position() : transform().Position();
  const glm::vec3 at = spawn ? spawn->transform().Position() : nockAt;
  const glm::quat rotation = spawn ? spawn->transform().Rotation() : transform().Rotation();

  Inventory* inventory = Inventory::instance.Get();
  // Gold needs both a unit in stock and the player's choice; otherwise the ordinary template is
  // used.
  const bool gold = bowSettings.GoldArrowCount >= 1 && inventory && inventory->isGoldArrow;
  const TemplateRef& templ = gold ? bowSettings.GoldArrowTemplate : bowSettings.ArrowTemplate;
  SceneObject* arrow = templ.Instantiate(GetWorld(), at, rotation);
  if (!arrow) {
    Log::Warning("Bow on " + Object().name + ": no arrow template named \"" + templ.Name() + "\"; no arrow shot");
    return;
  }
  // Spending waits until the arrow exists, so a missing template costs nothing. A gold shot uses
  // one of each: from 5 ordinary and 2 gold, 4 and 1 remain.
  if (inventory) {
    if (gold) inventory->RemoveGoldArrow();
    inventory->RemoveSilverArrow();
  }
  RigidBody* body = arrow->GetComponent<RigidBody>();
  // Cleared when the template has no rigid body, so currentArrow never keeps pointing at the
  // previous shot.
  currentArrow = body ? Ref<RigidBody>(*body) : Ref<RigidBody>();
  // The offset is not normalised, so force grows with distance: an aim point 20 units away pushes
  // twice as hard as one 10 units away. The direction is measured from the nock, not from the
  // spawn point.
  if (body) body->AddForce((hitPoint - nockAt) * bowSettings.arrowForce, ForceMode::Force);
}

// ---------------------------------------------------------------------------------------------------------------
// Arrow
// ---------------------------------------------------------------------------------------------------------------

void Arrow::OnStart() {
  if (RigidBody* b = GetComponent<RigidBody>()) rb = Ref<RigidBody>(*b);
  if (BoxCollider* b = GetComponent<BoxCollider>()) bx = Ref<BoxCollider>(*b);
  if (AudioEmitter* a = GetComponent<AudioEmitter>()) arrowAudio = Ref<AudioEmitter>(*a);
  // Starts the flight limit; OnContactBegin cancels it by the same name, so the strings must stay
  // identical.
  Invoke("OnLongFlight", kLongestFlight);
}

// Turns the arrow to point along its velocity, so it noses over as it falls. Sticking sets
// disableRotation, which freezes the angle of impact.
void Arrow::OnFrame() {
  if (disableRotation) return;
  RigidBody* body = rb.Get();
  if (!body) return;
  const glm::vec3 v = body->Velocity();
  const float speed = glm::length(v);
  // Written as a negated comparison so that NaN is rejected too; a near-zero speed has no usable
  // direction to divide out.
  if (!(speed > 1e-3f) || !std::isfinite(speed)) return;
  const glm::vec3 d = v / speed;
  // A look rotation is undefined when direction and up are parallel, so an almost vertical flight
  // uses +Z as up instead.
  const glm::vec3 up = std::abs(d.y) > 0.9999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  transform().SetRotation(glm::quatLookAtLH(d, up));
}

// The first contact with anything not tagged Player makes the arrow stick, and later contacts are
// ignored. Touching the player returns before m_stuck is set, so the arrow can still stick
// elsewhere.
void Arrow::OnContactBegin(Contact& contact) {
  if (m_stuck) return;
  SceneObject* other = contact.Object();
  if (!other) return;
  const std::string& tag = other->tag;
  if (tag == "Player") return;
  m_stuck = true;
  CancelInvoke("OnLongFlight");
  if (AudioEmitter* a = arrowAudio.Get()) a->Play();
  disableRotation = true;
  // Keeps the world pose while parenting, so the arrow stays where it struck and then moves with
  // what it hit.
  transform().SetParent(&other->transform(), true);
  // A kinematic body ignores forces and gravity, and a trigger box no longer pushes other bodies,
  // so the stuck arrow neither falls nor blocks.
  if (RigidBody* body = rb.Get()) body->isKinematic = true;
  if (BoxCollider* box = bx.Get()) box->isTrigger = true;
  if (SceneObject* s = ArrowShort.Get()) s->SetActive(true);
  // Characters and other objects have separate lifetimes for the arrows stuck in them.
  OnDestroyArrow(tag == "Enemy" || tag == "NPCCollider" ? NPCDestroyTime : ObjectDestroyTime);
}

// A negative time is treated as 0.
void Arrow::OnDestroyArrow(float destroyTime) { Destroy(&Object(), std::max(0.f, destroyTime)); }

void Arrow::OnLongFlight() {
  if (!m_stuck) Destroy(&Object());
}

// ---------------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------------

VELORIA_RECORD(BowSettings) {
  // Both counts are overwritten by Bow::OnFrame, so a value set through these fields lasts only
  // until the next frame.
  type.Field("SilverArrowCount", &BowSettings::SilverArrowCount);
  type.Field("GoldArrowCount", &BowSettings::GoldArrowCount);
  type.Field("GoldArrowTemplate", &BowSettings::GoldArrowTemplate);
  type.Field("ArrowTemplate", &BowSettings::ArrowTemplate);
  type.Field("arrowPos", &BowSettings::arrowPos);
  type.Field("arrowEquipParent", &BowSettings::arrowEquipParent);
  type.Field("arrowForce", &BowSettings::arrowForce);
  type.Field("EquipPos", &BowSettings::EquipPos);
  type.Field("EquipParent", &BowSettings::EquipParent);
  type.Field("UnEquipPos", &BowSettings::UnEquipPos);
  type.Field("UnEquipParent", &BowSettings::UnEquipParent);
  type.Field("bowString", &BowSettings::bowString);
  type.Field("stringInitialPos", &BowSettings::stringInitialPos);
  type.Field("stringInitialParent", &BowSettings::stringInitialParent);
  type.Field("stringHandPullPos", &BowSettings::stringHandPullPos);
  type.Field("pullStringAudio", &BowSettings::pullStringAudio);
  type.Field("releaseStringAudio", &BowSettings::releaseStringAudio);
  type.Field("drawArrowAudio", &BowSettings::drawArrowAudio);
}

VELORIA_REGISTER(Bow, Behaviour) {
  type.Field("bowSettings", &Bow::bowSettings);
  type.Field("canPullString", &Bow::canPullString);
  type.Field("canFireArrow", &Bow::canFireArrow);
  type.Field("crossHair", &Bow::crossHair);
  type.Field("GoldArrowHead", &Bow::GoldArrowHead);
  type.Field("ArrowHead", &Bow::ArrowHead);
  type.Field("ArrowAvalable", &Bow::ArrowAvalable);
  type.Field("ArrowSpawnPos", &Bow::ArrowSpawnPos);
  type.Field("currentArrow", &Bow::currentArrow);
  type.Field("bowAudio", &Bow::bowAudio);
  type.Op("EquipBow", &Bow::EquipBow);
  type.Op("UnEquipBow", &Bow::UnEquipBow);
  type.Op("ShowCrosshair", &Bow::ShowCrosshair);
  type.Op("RemoveCrosshair", &Bow::RemoveCrosshair);
  type.Op("PickArrow", &Bow::PickArrow);
  type.Op("DisableArrow", &Bow::DisableArrow);
  type.Op("PullString", &Bow::PullString);
  type.Op("ReleaseString", &Bow::ReleaseString);
  type.Op("PullAudio", &Bow::PullAudio);
  type.Op("Fire", &Bow::Fire);
}

VELORIA_REGISTER(Arrow, Behaviour) {
  type.Field("disableRotation", &Arrow::disableRotation);
  type.Field("rb", &Arrow::rb);
  type.Field("bx", &Arrow::bx);
  type.Field("ObjectDestroyTime", &Arrow::ObjectDestroyTime);
  type.Field("NPCDestroyTime", &Arrow::NPCDestroyTime);
  type.Field("arrowAudio", &Arrow::arrowAudio);
  type.Field("ArrowShort", &Arrow::ArrowShort);
  type.Op("OnDestroyArrow", &Arrow::OnDestroyArrow);
  type.Op("OnLongFlight", &Arrow::OnLongFlight);
}

// Has no fields or operations of its own here; Bow::OnStart searches for this component to find
// the crosshair object.
VELORIA_REGISTER(CrossHair, Behaviour) {}
VELORIA_REGISTER(ArrowPlacement, Behaviour) {}
