// The enemy roster and the hazards on a headless world: enemies switched on and sent home exactly at the radius,
// chasers kept, destroyed and missing entries skipped while the rest runs; the fire throw's one push and its
// failures; the projectile's life and its hits on the survivor; and the cactus's passes over what touches it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/registry.h"
#include "platform/physics/rigid_body.h"
#include "survival/player/hazards.h"
#include "survival/player/vitals.h"
#include "tests/survival/survival_world.h"

using namespace veloria;
using namespace survival_test;

namespace {

// A fire ball for the tests: tagged "Fire", a solid sphere on a half-kilogram body without gravity, a sound
// source, and the projectile component.
VELORIA_TEMPLATE("HazardsTestFire") {
  // The tag is set on the template, so every ball made from it already carries the tag without the
  // thrower having to set it.
  root.tag = "Fire";
  root.AddComponent<SphereCollider>([](SphereCollider& s) { s.radius = 0.2f; });
  root.AddComponent<RigidBody>([](RigidBody& r) {
    // Two tests do their sums with this mass: the throw test divides by 0.5 to get the expected
    // velocity, and the slow throw at the survivor counts on it for 1.6 m/s. Change it and both
    // need new numbers.
    r.mass = 0.5f;
    // Gravity would add downward speed on each step and break the throw test's check that the
    // velocity stays constant after the push.
    r.useGravity = false;
    r.angularDrag = 0;
  });
  // The lifetime test expects the projectile to find this emitter at its start and store it in
  // arrowAudio.
  root.AddComponent<AudioEmitter>();
  root.AddComponent<Fire>();
}

// The same ball without a body.
VELORIA_TEMPLATE("HazardsTestFireNoBody") {
  // Serves the case where a throw does make a ball but then has nothing to push.
  root.tag = "Fire";
  root.AddComponent<SphereCollider>([](SphereCollider& s) { s.radius = 0.2f; });
  root.AddComponent<Fire>();
}

// Something that can be hurt and remembers when.
class Burnable : public Behaviour, public IDamagable {
 public:
  int taken = 0;
  std::vector<double> hitTimes;
  // Adds up the damage and stamps each hit with the world clock, so a test can check the total as
  // well as the spacing. A pass that reaches the same body through two contacts counts as two
  // hits.
  void TakePhysicDamage(int amount) override {
    taken += amount;
    hitTimes.push_back(GetWorld().clock().time);
  }
};

// --- The roster ---

enum class Kind { Skeleton, Evil, Orc };
// The radius test runs each of its cases once per kind, because the manager keeps separate arrays
// for the three rosters and a mistake could sit in just one of them.
constexpr Kind kKinds[] = {Kind::Skeleton, Kind::Evil, Kind::Orc};
const char* KindName(Kind k) { return k == Kind::Skeleton ? "skeleton" : k == Kind::Evil ? "evil" : "orc"; }

// Holds a world, the captured log and raw pointers into that world. The pointers are set by the
// build step and go stale when a test clears the world, so a test that loops has to build again
// before using them.
class RosterTest : public ::testing::Test {
 protected:
  // The survivor (tagged "Player") at the origin and a manager whose full roster stands far away at its spawn
  // points, switched off; `tune` changes the roster before the scene starts.
  void BuildRoster(const std::function<void()>& tune = {}) {
    w.Build([&] {
      survivor = &w.world.CreateObject("Survivor");
      survivor->tag = "Player";
      SceneObject& root = w.world.CreateObject("EnemyManager");
      manager = &root.AddComponent<EnermyManager>([&](EnermyManager& m) {
        // Makes one spawn point and one enemy per index and appends both, so index i of the two
        // arrays belongs together. The tests rely on that pairing when they move or destroy a
        // single side of it.
        auto fill = [&](const char* name, int count, float x, std::vector<Ref<SceneObject>>& enemies,
                        std::vector<Ref<SceneObject>>& spawns) {
          for (int i = 0; i < count; ++i) {
            // Skeleton i gets (10·i, 0, 400), which keeps the nearest home 400 from the survivor,
            // far outside the radius of 20 the cases probe. The rows start at x 0, 200 and 300, so
            // no two homes coincide: the last of 12 skeletons stands at x 110.
            const glm::vec3 home(x + 10 * float(i), 0, 400);
            SceneObject& spawn = w.world.CreateObject(std::string("Spawn") + name + std::to_string(i));
            spawn.transform().localPosition = home;
            SceneObject& enemy = w.world.CreateObject(std::string(name) + std::to_string(i));
            enemy.transform().localPosition = home;
            // An enemy left on at this distance would be past the radius and sent home on the
            // first frame, which would blur what a test changes itself.
            enemy.SetActive(false);
            spawns.emplace_back(spawn);
            enemies.emplace_back(enemy);
          }
        };
        fill("Skeleton", EnermyManager::kSkeletons, 0, m.EnemySkeleton, m.SpawnSkeleton);
        fill("Evil", EnermyManager::kEvil, 200, m.EnemyEvil, m.SpawnEvil);
        fill("Orc", EnermyManager::kOrcs, 300, m.EnemyOrcPBR, m.SpawnOrcPBR);
      });
      // Has to come after the component is added, since the callbacks reach the roster through
      // `manager`, and has to stay inside the build so that the changes are there when the scene
      // starts.
      if (tune) tune();
    });
  }
  // Returns the manager's own array and not a copy, so changes made through it are seen by the
  // manager on its next update.
  std::vector<Ref<SceneObject>>& Enemies(Kind k) {
    return k == Kind::Skeleton ? manager->EnemySkeleton : k == Kind::Evil ? manager->EnemyEvil : manager->EnemyOrcPBR;
  }
  std::vector<Ref<SceneObject>>& Spawns(Kind k) {
    return k == Kind::Skeleton ? manager->SpawnSkeleton : k == Kind::Evil ? manager->SpawnEvil : manager->SpawnOrcPBR;
  }
  // Distances from the survivor to the spawn points; the accessor after it gives those to the
  // enemies' bodies. The first decides switching on, the second sending home.
  std::vector<float>& SpawnDistance(Kind k) {
    return k == Kind::Skeleton ? manager->SkeletonDistance
           : k == Kind::Evil   ? manager->EvilDistance
                               : manager->OrcPBRDistance;
  }
  std::vector<float>& EnemyDistance(Kind k) {
    return k == Kind::Skeleton ? manager->CurrentSkeletonDistance
           : k == Kind::Evil   ? manager->CurrentEvilDistance
                               : manager->CurrentOrcPBRDistance;
  }
  // Dereferences the entry, so it may be used only while the object exists. Tests that look at a
  // destroyed entry read the manager's array directly.
  SceneObject& Enemy(Kind k, int i) { return *Enemies(k)[size_t(i)]; }
  SceneObject& Spawn(Kind k, int i) { return *Spawns(k)[size_t(i)]; }
  // The last index of a roster (so every roster's whole length is walked).
  static int Last(Kind k) {
    // For 12 skeletons this gives index 11; a loop in the manager that stopped one short would
    // leave that entry untouched and fail the radius test.
    return (k == Kind::Skeleton ? EnermyManager::kSkeletons : k == Kind::Evil ? EnermyManager::kEvil
                                                                              : EnermyManager::kOrcs) - 1;
  }

  SurvivalWorld w;
  LogLines log;
  SceneObject* survivor = nullptr;
  EnermyManager* manager = nullptr;
};

// Two distances are at work: an enemy that is off looks at its spawn point, one that is on looks
// at its own body. The cases therefore place the two separately, on the radius of 20 and 0.01 past
// it, and follow each enemy for two frames.
TEST_F(RosterTest, EnemiesGoOnByTheirSpawnPointAndHomeByTheirBodyExactlyAtTheRadius) {
  struct Case {
    const char* name;
    glm::vec3 spawn, body;
    bool activeBefore;
    bool activeAfter;
    glm::vec3 bodyAfter;
    bool activeNextFrame;
  };
  // Both the spawn point and the body stand here, 300 away, so neither rule has a reason to act.
  const glm::vec3 far(0, 0, 300);
  const Case cases[] = {
      {"spawn point exactly 20 away: switched on", {20, 0, 0}, {20, 0, 0}, false, true, {20, 0, 0}, true},
      {"spawn point just past 20: stays off", {20.01f, 0, 0}, {20.01f, 0, 0}, false, false, {20.01f, 0, 0}, false},
      {"body exactly 20 away: stays on", {0, 0, 30}, {0, 0, -20}, true, true, {0, 0, -20}, true},
      {"chaser 15 away with its spawn point 30 away: stays on", {30, 0, 0}, {0, 0, 15}, true, true, {0, 0, 15}, true},
      {"body past 20 with home far: sent home and off", {0, 0, 30}, {0, 0, -20.01f}, true, false, {0, 0, 30}, false},
      {"body past 20 with home near: sent home, on again the next frame", {10, 0, 0}, {-25, 0, 0}, true, false,
       {10, 0, 0}, true},
      {"off far away at home: stays off and at home", far, far, false, false, far, false},
  };
  for (const Case& c : cases)
    for (Kind k : kKinds) {
      SCOPED_TRACE(std::string(c.name) + ", " + KindName(k));
      BuildRoster();
      const int i = Last(k);
      // Spawn point and body are moved after the build but before the frame, so the first
      // measurement already uses the case's positions.
      Spawn(k, i).transform().localPosition = c.spawn;
      SceneObject& enemy = Enemy(k, i);
      enemy.transform().localPosition = c.body;
      // A turn of 70 degrees differs from the default rotation, so a reset on the way home would
      // show up.
      const glm::quat turned = EulerToQuat({0, 70, 0});
      enemy.transform().localRotation = turned;
      enemy.SetActive(c.activeBefore);
      w.Frame();
      EXPECT_EQ(enemy.ActiveSelf(), c.activeAfter);
      EXPECT_EQ(enemy.transform().Position(), c.bodyAfter);
      EXPECT_EQ(enemy.transform().localRotation, turned) << "sending home keeps the rotation";
      // The survivor stands at the origin, so the length of a position is its distance from her.
      EXPECT_FLOAT_EQ(SpawnDistance(k)[size_t(i)], glm::length(c.spawn));
      // In the case with the body at z -20.01 this reads 20.01, although the body is back at z 30
      // by then. The move home comes after the measurement and does not refresh it.
      EXPECT_FLOAT_EQ(EnemyDistance(k)[size_t(i)], glm::length(c.body)) << "measured before it is sent home";
      // The second frame separates the two sent-home cases. With home at (10, 0, 0) the spawn
      // point is 10 away and the enemy comes on again; with home at (0, 0, 30) it stays off.
      w.Frame();
      EXPECT_EQ(enemy.ActiveSelf(), c.activeNextFrame);
      EXPECT_FLOAT_EQ(EnemyDistance(k)[size_t(i)], glm::length(c.bodyAfter)) << "measured while off too";
      // The rest of the roster stayed off at home.
      for (Kind other : kKinds)
        for (int j = 0; j <= Last(other); ++j)
          if (other != k || j != i) EXPECT_FALSE(Enemy(other, j).ActiveSelf()) << KindName(other) << " " << j;
      // Calling front() on an empty list does no harm here, because gtest evaluates the streamed
      // message only when the check fails.
      EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
      // Without this the next round's build would add a second survivor and a second manager to
      // the same world.
      w.world.Clear();
    }
}

TEST_F(RosterTest, TheRadiusFollowsTheSurvivorAndItsField) {
  BuildRoster();
  manager->PlayerDistance = 5;
  // Spawn point and body share the place, so a single distance drives both rules: about 60.1 from
  // the origin, and exactly 4 once the survivor moves to x 60.
  Spawn(Kind::Skeleton, 0).transform().localPosition = {60, 0, 4};
  Enemy(Kind::Skeleton, 0).transform().localPosition = {60, 0, 4};
  w.Frame();
  EXPECT_FALSE(Enemy(Kind::Skeleton, 0).ActiveSelf()) << "60 away";
  // Only the survivor moves, so the enemy can come on only if her position is read again on each
  // update and not kept from the start.
  survivor->transform().localPosition = {60, 0, 0};
  w.Frame();
  EXPECT_TRUE(Enemy(Kind::Skeleton, 0).ActiveSelf()) << "4 away, within 5";
  manager->PlayerDistance = 3;
  // The body at 4 is past the new radius of 3 and goes home, and the spawn point, also at 4,
  // cannot bring it back.
  w.Frame();
  EXPECT_FALSE(Enemy(Kind::Skeleton, 0).ActiveSelf()) << "4 away, past 3";
}

TEST_F(RosterTest, ADestroyedEntryIsSkippedWhileTheOthersRun) {
  BuildRoster();
  // Skeleton 3 died and removed itself; evil 1's spawn point is gone.
  Destroy(&Enemy(Kind::Skeleton, 3));
  Destroy(&Spawn(Kind::Evil, 1));
  SceneObject& evil = Enemy(Kind::Evil, 1);
  // At 50 away and switched on, this enemy would be sent home if its spawn point still existed, so
  // its staying put shows that the whole entry is skipped.
  evil.transform().localPosition = {50, 0, 0};
  evil.SetActive(true);
  // Skeleton 4 is near home, skeleton 5 fell far behind.
  Spawn(Kind::Skeleton, 4).transform().localPosition = {5, 0, 0};
  // Its spawn point keeps its far place at (50, 0, 400), so after being sent home it stays off on
  // the second frame too.
  Enemy(Kind::Skeleton, 5).transform().localPosition = {0, 0, 80};
  Enemy(Kind::Skeleton, 5).SetActive(true);
  // A distance can't be negative, so a -1 that survives the frames proves that nothing was written
  // for the entry.
  manager->SkeletonDistance[3] = manager->CurrentSkeletonDistance[3] = -1;
  manager->EvilDistance[1] = manager->CurrentEvilDistance[1] = -1;
  w.Frames(2);

  EXPECT_FALSE(manager->EnemySkeleton[3]) << "the removed skeleton reads as absent";
  EXPECT_EQ(manager->SkeletonDistance[3], -1) << "nothing is measured for it";
  EXPECT_EQ(manager->CurrentSkeletonDistance[3], -1);
  EXPECT_EQ(manager->EvilDistance[1], -1);
  EXPECT_TRUE(evil.ActiveSelf()) << "without its spawn point it is never switched off";
  EXPECT_EQ(evil.transform().Position(), glm::vec3(50, 0, 0)) << "nor moved";
  EXPECT_TRUE(Enemy(Kind::Skeleton, 4).ActiveSelf());
  EXPECT_FALSE(Enemy(Kind::Skeleton, 5).ActiveSelf());
  EXPECT_EQ(Enemy(Kind::Skeleton, 5).transform().Position(), Spawn(Kind::Skeleton, 5).transform().Position());
  EXPECT_TRUE(Enemy(Kind::Evil, 2).transform().Position() == Spawn(Kind::Evil, 2).transform().Position());
  EXPECT_TRUE(log.warnings.empty()) << "a creature that died is skipped quietly: " << log.warnings.front();
}

TEST_F(RosterTest, AShortRosterIsLoggedOnceNamingTheMissingEntriesAndTheRestRuns) {
  SceneObject* orcWithoutHome = nullptr;
  SceneObject* skeletonPastTheEnd = nullptr;
  BuildRoster([&] {
    // Drops entries 10 and 11 from the array while the objects themselves stay in the world, which
    // is why Skeleton11 has to be looked up by name.
    manager->EnemySkeleton.resize(10);
    skeletonPastTheEnd = w.Named("Skeleton11").front();
    skeletonPastTheEnd->transform().localPosition = {0, 0, 1};  // near, but not in the roster
    // An empty entry inside a full array; the log is expected to word it as "(none)", unlike an
    // index past the end, where it gives the array's length.
    manager->EnemyEvil[0] = nullptr;
    // The orc's own entry stays valid and only its spawn point is cut off below. It is on and 70
    // away, so it would be sent home if the missing half were ignored.
    orcWithoutHome = manager->EnemyOrcPBR[1].Get();
    orcWithoutHome->transform().localPosition = {0, 0, 70};
    orcWithoutHome->SetActive(true);
    manager->SpawnOrcPBR.resize(1);
    manager->SkeletonDistance = {1, 2};  // a distance array too short is filled up, not a fault
    Spawn(Kind::Skeleton, 0).transform().localPosition = {3, 0, 0};
    Spawn(Kind::Evil, 2).transform().localPosition = {0, 0, 4};
  });
  w.Frames(3);

  // The gaps are there on all three frames, so a single warning shows both that the report is not
  // repeated and that all gaps share one line.
  ASSERT_EQ(log.warnings.size(), 1u);
  const std::string& line = log.warnings.front();
  for (const char* named : {"EnemyManager", "EnemySkeleton[10] (the array has 10 of 12)", "EnemySkeleton[11]",
                            "EnemyEvil[0] (none)", "SpawnOrcPBR[1] (the array has 1 of 2)"})
    EXPECT_NE(line.find(named), std::string::npos) << named << " in: " << line;
  // These arrays and entries are intact and must not be blamed. EnemySkeleton[9] is the last one
  // present, which catches a report that starts one index too early.
  for (const char* present : {"SpawnSkeleton", "EnemyOrcPBR", "SpawnEvil", "EnemySkeleton[9]"})
    EXPECT_EQ(line.find(present), std::string::npos) << present << " in: " << line;

  EXPECT_TRUE(Enemy(Kind::Skeleton, 0).ActiveSelf()) << "the full entries run";
  EXPECT_TRUE(Enemy(Kind::Evil, 2).ActiveSelf());
  EXPECT_FALSE(skeletonPastTheEnd->ActiveSelf()) << "an object past the roster's end is left alone";
  EXPECT_TRUE(orcWithoutHome->ActiveSelf()) << "an orc without its spawn point is left as it is";
  EXPECT_EQ(orcWithoutHome->transform().Position(), glm::vec3(0, 0, 70));
  EXPECT_EQ(manager->SkeletonDistance.size(), size_t(EnermyManager::kSkeletons));
  EXPECT_FLOAT_EQ(manager->SkeletonDistance[0], 3);
  EXPECT_EQ(manager->CurrentOrcPBRDistance.size(), size_t(EnermyManager::kOrcs));
}

TEST_F(RosterTest, WithoutASurvivorTheEnemiesAreLeftAsTheyAre) {
  w.Build([&] {
    SceneObject& enemy = w.world.CreateObject("Lonely");
    // On and 500 from the origin: if the origin stood in for the absent survivor, this enemy would
    // count as out of reach and be switched off.
    enemy.transform().localPosition = {500, 0, 0};
    manager = &w.world.CreateObject("EnemyManager").AddComponent<EnermyManager>([&](EnermyManager& m) {
      // One object fills the whole skeleton roster, both as enemy and as spawn point, so these
      // entries are complete and a skip can't be put down to gaps in them.
      m.EnemySkeleton.assign(EnermyManager::kSkeletons, Ref<SceneObject>(enemy));
      m.SpawnSkeleton.assign(EnermyManager::kSkeletons, Ref<SceneObject>(enemy));
    });
  });
  w.Frames(2);
  EXPECT_EQ(log.Warnings({"EnemyManager", "no object tagged \"Player\""}), 1);
  EXPECT_TRUE(w.Named("Lonely").front()->ActiveSelf());
}

// --- The fire throw and the projectile ---

class FireTest : public ::testing::Test {
 protected:
  // The evil enemy with its weapon at `weaponAt` and the target tagged "FireAttackPos" at `targetAt`.
  void BuildThrower(glm::vec3 weaponAt, glm::vec3 targetAt, const std::string& templ = "HazardsTestFire",
                    float force = 240) {
    // Adds to whatever the world already holds, so the survivor test can build her first and the
    // thrower afterwards. The enemy stays at the origin, which makes the weapon's local position
    // its world position too.
    w.Build([&] {
      SceneObject& evil = w.world.CreateObject("EvilEnemy");
      SceneObject& weapon = w.world.CreateObject("FireHand", &evil);
      weapon.transform().localPosition = weaponAt;
      // A half turn, so that a ball made with the default rotation can be told from one that takes
      // the weapon's.
      weapon.transform().localRotation = EulerToQuat({0, 180, 0});
      SceneObject& target = w.world.CreateObject("FireTarget");
      target.tag = "FireAttackPos";
      target.transform().localPosition = targetAt;
      thrower = &evil.AddComponent<EvilAttack>([&](EvilAttack& e) {
        e.Weapon = weapon;
        e.FireTemplate = TemplateRef(templ);
        e.FireForce = force;
      });
    });
  }
  // The one fire ball in the world, or null.
  SceneObject* FireBall(const std::string& name = "HazardsTestFire") {
    // Gives null for two or more balls as well as for none, so a test that throws repeatedly has
    // to count them by name instead.
    std::vector<SceneObject*> found = w.Named(name);
    return found.size() == 1 ? found.front() : nullptr;
  }
  // Goes through the operation's registered name and not a direct call. A failed ASSERT leaves
  // only this helper, so the tests still check that a ball exists before using it.
  void Attack() { ASSERT_TRUE(w.world.CallOperation(*thrower, "OnAttack", {})); }

  SurvivalWorld w;
  LogLines log;
  EvilAttack* thrower = nullptr;
};

TEST_F(FireTest, TheThrowPushesOnceByTheDistanceTimesTheForce) {
  // The offset is (0, -1, -8). It is not scaled to length one, so the push grows with the distance
  // to the target.
  const glm::vec3 weaponAt(0, 50, 10), targetAt(0, 49, 2);
  BuildThrower(weaponAt, targetAt);
  EXPECT_EQ(thrower->FireAttackPos.Get(), w.Named("FireTarget").front()) << "found by its tag at scene start";
  Attack();
  SceneObject* fire = FireBall();
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->transform().Position(), weaponAt);
  EXPECT_LT(glm::length(glm::eulerAngles(fire->transform().Rotation()) -
                        glm::eulerAngles(EulerToQuat({0, 180, 0}))), 1e-4f)
      << "made with the weapon's rotation";
  RigidBody& body = *fire->GetComponent<RigidBody>();
  // The velocity shows the push only after a physics step, hence one frame before reading it.
  w.Frame();
  // F = (target - weapon) × 240 = (0, -240, -1920) N on 0.5 kg for one 0.02 s step.
  const glm::vec3 expected = (targetAt - weaponAt) * 240.f / 0.5f * 0.02f;
  // Worked out: -1 × 240 / 0.5 × 0.02 = -9.6 m/s here, and -8 × 240 / 0.5 × 0.02 = -76.8 m/s along
  // z.
  EXPECT_NEAR(body.Velocity().y, expected.y, 1e-3f);
  EXPECT_NEAR(body.Velocity().z, expected.z, 1e-3f);
  const glm::vec3 after = body.Velocity();
  // A force applied again on each step would add the same amount every time, and the velocity
  // would move away from `after`.
  w.Frames(3);
  EXPECT_NEAR(glm::distance(body.Velocity(), after), 0, 1e-3f) << "the push is given once";
  EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
}

TEST_F(FireTest, TheProjectileLivesItsTimeWhateverItHits) {
  struct Case {
    const char* name;
    float objectDestroyTime;
    float laterCall;  // OnDestroyArrow(laterCall) half a second after its start, when positive
    double life;
    int warnings;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"the usual 10 s", 10, 0, 10, 0},
      {"a shorter time", 3, 0, 3, 0},
      {"removed sooner by name", 10, 1.5f, 2, 0},
      {"a time that is not a number: removed at once", nan, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh log for each case keeps the warning of one case out of the count of another.
    LogLines caseLog;
    // With a force of 0 the ball gets no push, so its lifetime is the only thing the case
    // exercises.
    BuildThrower({0, 50, 10}, {0, 50, 9}, "HazardsTestFire", 0);
    Attack();
    // The reference turns false once the ball is destroyed, which is how the loop notices the end;
    // a raw pointer would dangle.
    Ref<SceneObject> fire(FireBall());
    ASSERT_TRUE(fire);
    Fire& projectile = *fire->GetComponent<Fire>();
    // Set before the first frame, because the projectile reads its time when it starts.
    projectile.ObjectDestroyTime = c.objectDestroyTime;
    w.Frame();  // its start
    const double start = w.world.clock().time;
    // -1 means still there. The ball with a NaN time is already gone after its first frame, so the
    // loop is skipped and its life comes out as 0.
    double gone = fire ? -1 : start;
    // `projectile` refers into the ball and may be touched only while the ball exists.
    if (fire) {
      EXPECT_EQ(projectile.arrowAudio.Get(), fire->GetComponent<AudioEmitter>()) << "looked up at start";
      EXPECT_FALSE(fire->GetComponent<AudioEmitter>()->IsPlaying()) << "and not played";
    }
    // 600 frames of 0.02 s make 12 s, enough for the longest life of 10 s. A ball that is never
    // removed leaves `gone` at -1 and fails the lower bound below.
    for (int frame = 1; gone < 0 && frame < 600; ++frame) {
      // The start has already set a removal after 10 s; this later call with 1.5 s has to win for
      // the ball to be gone after about 2 s.
      if (c.laterCall > 0 && frame == 25) {  // half a second after its start
        const Value t(static_cast<double>(c.laterCall));
        ASSERT_TRUE(w.world.CallOperation(projectile, "OnDestroyArrow", std::span<const Value>(&t, 1)));
      }
      w.Frame();
      if (!fire) gone = w.world.clock().time;
    }
    // Still there one frame before its time, gone by the frame that reaches it.
    EXPECT_GE(gone - start, c.life - 1e-6);
    EXPECT_LE(gone - start, c.life + SurvivalWorld::kFrame + 1e-6);
    EXPECT_EQ(caseLog.Warnings({"HazardsTestFire"}), c.warnings);
    w.world.Clear();
  }
}

TEST_F(FireTest, AThrowWithSomethingMissingLogsOnceNamingTheObject) {
  struct Case {
    const char* name;
    std::function<void(EvilAttack&)> spoil;
    const char* says;
    // Balls left after two throws: 0 when the throw gives up before making one, 2 when only the
    // body is missing, since each throw has made its ball by then.
    int firesMade;
  };
  const Case cases[] = {
      {"no template", [](EvilAttack& e) { e.FireTemplate = TemplateRef(); }, "no fire template", 0},
      {"an unknown template", [](EvilAttack& e) { e.FireTemplate = TemplateRef("NoSuchFire"); },
       "no template named \"NoSuchFire\"", 0},
      {"no weapon", [](EvilAttack& e) { e.Weapon = nullptr; }, "no Weapon", 0},
      {"no target",
       [](EvilAttack& e) {
         // The thrower found its target at scene start, so the object is destroyed and the stored
         // reference cleared as well.
         Destroy(e.FireAttackPos.Get());
         e.FireAttackPos = nullptr;
       },
       "no target", 0},
      {"a template without a body",
       [](EvilAttack& e) { e.FireTemplate = TemplateRef("HazardsTestFireNoBody"); }, "has no physics body", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogLines caseLog;
    BuildThrower({0, 50, 10}, {0, 50, 0});
    // Applied after a sound build, so each case differs from a working thrower in one thing only.
    c.spoil(*thrower);
    w.Frame();
    Attack();
    Attack();
    w.Frame();
    EXPECT_EQ(caseLog.Warnings({"EvilEnemy", c.says}), 1) << "once, however often it throws";
    // No other warning may come along, neither a second complaint about the same throw nor one
    // about something that is in order.
    EXPECT_EQ(caseLog.warnings.size(), 1u);
    const size_t made = w.Named("HazardsTestFire").size() + w.Named("HazardsTestFireNoBody").size();
    EXPECT_EQ(made, size_t(c.firesMade));
    w.world.Clear();
  }
}

TEST_F(FireTest, AFireBallHurtsTheSurvivorOnEveryEntryIntoHerVolume) {
  PlayerNeeds* needs = nullptr;
  w.Build([&] {
    SceneObject& survivor = w.MakeSurvivor();
    needs = &survivor.AddComponent<PlayerNeeds>([](PlayerNeeds& p) {
      p.health.startValue = 100;
      // With 7 per hit the expected health runs 100, 93, 86, 79, so each value tells exactly how
      // many entries have counted.
      p.FireDamage = 7;
    });
  });
  // Thrown slowly from 4 m at her chest: 10 × 4 N on 0.5 kg is 1.6 m/s.
  BuildThrower({0, 1, 4}, {0, 1, 0}, "HazardsTestFire", 10);
  Attack();
  Ref<SceneObject> fire(FireBall());
  ASSERT_TRUE(fire);
  // 4 m at 1.6 m/s takes at most 2.5 s; 150 frames are 3 s, which covers the flight and some time
  // in contact.
  w.Frames(150);
  EXPECT_FLOAT_EQ(needs->health.currentValue, 93) << "one entry, one hit, however long it stays";
  ASSERT_TRUE(fire) << "a ball that has hit her keeps existing";
  RigidBody& body = *fire->GetComponent<RigidBody>();
  for (float expected : {86.f, 79.f}) {
    // Carries the ball well clear and waits three frames so that the contact ends; without that,
    // the move back would be no new entry.
    body.MovePosition({0, 1, 6});
    // Leftover speed would carry the ball away from the places it is put and make the next entry
    // uncertain.
    body.SetVelocity(glm::vec3(0));
    w.Frames(3);
    body.MovePosition({0, 1, 0.9f});
    w.Frames(3);
    EXPECT_FLOAT_EQ(needs->health.currentValue, expected) << "every new entry hurts again";
  }
}

// --- The cactus ---

class CactusTest : public ::testing::Test {
 protected:
  // A cactus at the origin made of solid boxes a metre high (one 2 m wide, or two side by side), hurting
  // `damage` every `rate` seconds.
  Cactus& MakeCactus(float rate, int damage = 5, bool twoParts = false) {
    Cactus* made = nullptr;
    w.Build([&] {
      SceneObject& root = w.world.CreateObject("Cactus");
      if (twoParts) {
        for (float x : {-0.5f, 0.5f})
          root.AddComponent<BoxCollider>([&](BoxCollider& b) {
            // The halves span x -1 to 0 and 0 to 1, together the same 2 m as the single box, with
            // their tops at y 1.
            b.center = {x, 0.5f, 0};
            b.size = {1, 1, 2};
          });
      } else {
        root.AddComponent<BoxCollider>([](BoxCollider& b) {
          b.center = {0, 0.5f, 0};
          b.size = {2, 1, 2};
        });
      }
      made = &root.AddComponent<Cactus>([&](Cactus& c) {
        c.damage = damage;
        c.damageRate = rate;
      });
    });
    return *made;
  }
  // A body lying on the cactus (a 1.6 m wide, 0.6 m deep box, across both parts of a two-part one) at `z`, with
  // something that can be hurt on it unless told otherwise (then null is returned); without gravity it stays
  // where it touches whatever happens below it.
  Burnable* LayBody(const std::string& name = "Body", bool damageable = true, float z = 0, bool gravity = true) {
    // Stays null for a body that cannot be hurt. The world owns the component, so the returned
    // pointer is good only until the body or the component is destroyed.
    Burnable* made = nullptr;
    w.Build([&] {
      SceneObject& body = w.world.CreateObject(name);
      // The box is 0.2 high, so its underside lies at y 1.0, right on top of the cactus, and the
      // contact begins without a fall.
      body.transform().localPosition = {0, 1.1f, z};
      // The depth of 0.6 lets three bodies lie at z -0.65, 0 and 0.65 with 0.05 between
      // neighbours, all of them within the cactus's 2 m.
      body.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {1.6f, 0.2f, 0.6f}; });
      body.AddComponent<RigidBody>([&](RigidBody& r) {
        r.mass = 2;
        r.useGravity = gravity;
      });
      if (damageable) made = &body.AddComponent<Burnable>();
    });
    return made;
  }

  SurvivalWorld w;
  LogLines log;
};

TEST_F(CactusTest, ATouchingBodyIsHurtFromTheNextPassOnOncePerPeriod) {
  Cactus& cactus = MakeCactus(1);
  const double start = w.world.clock().time;  // its first pass, on an empty list
  // Puts the contact 0.3 s into the period, so a hit at the moment of touching can be told from
  // one made by the next pass, due at 1 s.
  w.Frames(15);
  Burnable& body = *LayBody();
  const double touched = w.world.clock().time;
  ASSERT_EQ(cactus.thingsToDamage.size(), 1u) << "the contact has begun";
  EXPECT_TRUE(body.hitTimes.empty()) << "no damage at the moment of contact";
  while (w.world.clock().time < start + 3.5) w.Frame();
  // Passes fall at about 1, 2 and 3 s after the start, and the loop stops soon after 3.5 s, midway
  // to the fourth.
  ASSERT_EQ(body.hitTimes.size(), 3u);
  EXPECT_GT(body.hitTimes[0], touched);
  for (size_t k = 0; k < body.hitTimes.size(); ++k)
    EXPECT_NEAR(body.hitTimes[k], start + double(k + 1), SurvivalWorld::kFrame + 1e-6) << "pass " << k + 1;
  EXPECT_EQ(body.taken, 15);
  EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
}

TEST_F(CactusTest, TwoContactsOfOneBodyHurtTwiceUntilOneEnds) {
  Cactus& cactus = MakeCactus(0.25f, 5, true);
  Burnable& body = *LayBody();
  ASSERT_EQ(cactus.thingsToDamage.size(), 2u);
  EXPECT_EQ(cactus.thingsToDamage[0], cactus.thingsToDamage[1]) << "the same body twice";
  // 13 frames are 0.26 s, just over one period of 0.25 s. The single pass deals 5 for each of the
  // two contacts, 10 in all.
  w.Frames(13);  // one pass
  EXPECT_EQ(body.taken, 10);
  // Switching off one of the two boxes ends its contact while the other still holds the body, so
  // exactly one of the two equal entries has to go.
  cactus.Object().GetComponents<BoxCollider>()[1]->SetEnabled(false);
  w.Frame();
  ASSERT_EQ(cactus.thingsToDamage.size(), 1u) << "one contact has ended";
  // Read only after the contact has ended, so the difference covers one pass with one entry left:
  // 5.
  const int before = body.taken;
  w.Frames(13);
  EXPECT_EQ(body.taken - before, 5);
}

TEST_F(CactusTest, ADestroyedDamageableIsDroppedAndNotHurt) {
  Cactus& cactus = MakeCactus(0.2f);
  Burnable& lost = *LayBody("LostItsHealth", true, -0.65f);
  Burnable& removed = *LayBody("Removed", true, 0);
  LayBody("Stone", false, 0.65f);  // something that cannot be hurt is never listed
  // Two and not three: the stone touches the cactus as well but has nothing that can be hurt.
  ASSERT_EQ(cactus.thingsToDamage.size(), 2u);
  // Watches the component through a reference that notices its destruction, since `removed` itself
  // must not be used afterwards.
  const Ref<Component> keptBody(&removed);
  // One body loses the component that could be hurt while it still lies there; the other is removed whole.
  Destroy(&lost);
  Destroy(&removed.Object());
  // 0.24 s, longer than the 0.2 s period, so at least one pass meets the destroyed entries and has
  // to drop them.
  w.Frames(12);
  EXPECT_TRUE(cactus.thingsToDamage.empty());
  EXPECT_FALSE(keptBody);
  EXPECT_EQ(w.Named("LostItsHealth").size(), 1u) << "the body itself still touches the cactus";
  EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
}

TEST_F(CactusTest, APeriodThatIsNotAPositiveNumberHurtsOnceAFrameAndSaysSoOnce) {
  // Zero, negative, NaN and infinite each fail to give a usable wait, and all four are expected to
  // fall back to one pass per frame.
  const float cases[] = {0, -1, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float rate : cases) {
    SCOPED_TRACE(rate);
    LogLines caseLog;
    Cactus& cactus = MakeCactus(rate, 1);
    Burnable& body = *LayBody();
    // Passes may already have hit the body while it was being laid down, so the count starts from
    // here.
    const int before = body.taken;
    w.Frames(10);
    // With a damage of 1, the total over ten frames is the number of passes.
    EXPECT_EQ(body.taken - before, 10);
    EXPECT_EQ(caseLog.Warnings({"Cactus", "damageRate", "once a frame"}), 1);
    EXPECT_EQ(cactus.thingsToDamage.size(), 1u);
    w.world.Clear();
  }
}

TEST_F(CactusTest, ACactusSwitchedOffAndOnTakesUpItsPassesOnce) {
  Cactus& cactus = MakeCactus(0.2f);
  // Without gravity, because the cactus below it is about to be switched off and a falling body
  // would lose its place.
  Burnable& first = *LayBody("First", true, -0.65f, false);
  w.Frames(11);
  const int before = first.taken;
  EXPECT_GT(before, 0);
  cactus.Object().SetActive(false);
  // 20 frames are 0.4 s, two whole periods in which a routine still running would have shown
  // itself.
  w.Frames(20);
  EXPECT_EQ(first.taken, before) << "off, it hurts nothing";
  EXPECT_TRUE(cactus.thingsToDamage.empty()) << "its contacts ended";
  cactus.Object().SetActive(true);
  Burnable& second = *LayBody("Second", true, 0.65f);
  // Four passes need about 0.8 s; the limit of 100 frames, 2 s, keeps the test from hanging if the
  // passes never resume.
  for (int frame = 0; frame < 100 && second.hitTimes.size() < 4; ++frame) w.Frame();
  ASSERT_EQ(second.hitTimes.size(), 4u) << "hurt again once it is back";
  // If the old routine went on beside a new one, passes would come more often than once per period
  // and some gaps would fall short of 0.2 s.
  for (size_t k = 1; k < second.hitTimes.size(); ++k)
    EXPECT_NEAR(second.hitTimes[k] - second.hitTimes[k - 1], 0.2, SurvivalWorld::kFrame + 1e-6)
        << "one routine, not two";
  EXPECT_EQ(second.taken, 20);
}

// --- Names for scripts and animation hooks ---

TEST(HazardsRegistry, EveryFieldAndOperationIsReachableByName) {
  // These names are plain strings, so renaming a member without its registration, or the other way
  // round, is not caught by the compiler; this table catches it.
  struct Case {
    const char* type;
    std::vector<const char*> fields, operations;
  };
  const Case cases[] = {
      {"EnermyManager",
       {"EnemySkeleton", "EnemyEvil", "EnemyOrcPBR", "SpawnSkeleton", "SpawnEvil", "SpawnOrcPBR", "SkeletonDistance",
        "EvilDistance", "OrcPBRDistance", "CurrentSkeletonDistance", "CurrentEvilDistance", "CurrentOrcPBRDistance",
        "PlayerDistance", "player"},
       {}},
      {"EvilAttack", {"FireAttackPos", "Weapon", "FireTemplate", "FireForce"}, {"OnAttack"}},
      {"Fire", {"ObjectDestroyTime", "arrowAudio"}, {"OnDestroyArrow"}},
      {"Cactus", {"damage", "damageRate", "thingsToDamage"}, {"DamagePass"}},
  };
  for (const Case& c : cases) {
    const TypeInfo* type = Registry::Find(c.type);
    // Stops the test here if the type is unknown, because the lookups below go through the
    // pointer.
    ASSERT_NE(type, nullptr) << c.type;
    for (const char* f : c.fields) EXPECT_NE(type->FindField(f), nullptr) << c.type << "." << f;
    for (const char* o : c.operations) EXPECT_NE(type->FindOperation(o), nullptr) << c.type << "." << o;
  }
}

}  // namespace
