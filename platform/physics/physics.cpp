// Placeholder until the simulation lands: every cast misses, nothing moves.
#include "platform/physics/physics.h"

namespace veloria {
struct PhysicsSystem::Impl {};
PhysicsSystem::PhysicsSystem() { m_layerMatrix.fill(0xffffffffu); }
PhysicsSystem::~PhysicsSystem() = default;
void PhysicsSystem::SetGravity(const glm::vec3& g) { m_gravity = g; }
bool PhysicsSystem::GetLayerCollision(int, int) const { return true; }
void PhysicsSystem::SetLayerCollision(int, int, bool) {}
bool PhysicsSystem::Raycast(const Ray&, float, RaycastHit*, LayerMask, QueryTriggers) { return false; }
std::vector<RaycastHit> PhysicsSystem::RaycastAll(const Ray&, float, LayerMask, QueryTriggers) { return {}; }
bool PhysicsSystem::SphereCast(const Ray&, float, float, RaycastHit*, LayerMask, QueryTriggers) { return false; }
bool PhysicsSystem::CapsuleCast(const glm::vec3&, const glm::vec3&, float, const glm::vec3&, float, RaycastHit*,
                                LayerMask, QueryTriggers, const SceneObject*) { return false; }
std::vector<Collider*> PhysicsSystem::OverlapSphere(const glm::vec3&, float, LayerMask, QueryTriggers) { return {}; }
std::vector<Collider*> PhysicsSystem::OverlapBox(const glm::vec3&, const glm::vec3&, const glm::quat&, LayerMask,
                                                 QueryTriggers) { return {}; }
std::vector<Collider*> PhysicsSystem::OverlapCapsule(const glm::vec3&, const glm::vec3&, float, LayerMask,
                                                     QueryTriggers, const SceneObject*) { return {}; }
void PhysicsSystem::SyncTransforms() {}
size_t PhysicsSystem::TriggerPairCount() const { return 0; }
size_t PhysicsSystem::ContactPairCount() const { return 0; }
void PhysicsSystem::ForEachDebugLine(const std::function<void(const glm::vec3&, const glm::vec3&, const glm::vec4&)>&) {}
void PhysicsSystem::PhysicsStep(World&, double) {}
void PhysicsSystem::OnEntityDestroyed(World&, Entity&) {}
void PhysicsSystem::BeforeLeave(World&, SceneObject&) {}
void PhysicsSystem::AddCollider(Collider&) {}
void PhysicsSystem::RemoveCollider(Collider&) {}
void PhysicsSystem::AddBody(RigidBody&) {}
void PhysicsSystem::RemoveBody(RigidBody&) {}
void PhysicsSystem::ApplyBodyState(RigidBody&) {}
PhysicsSystem* GetPhysics(const World& world) { return const_cast<World&>(world).Services().physics; }
RigidBody::~RigidBody() = default;
void RigidBody::OnEnable() {}
void RigidBody::OnDisable() {}
}  // namespace veloria
