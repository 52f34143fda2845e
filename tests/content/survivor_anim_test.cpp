// The survivor's two controllers on a humanoid in a headless world: every trigger and bool reaches its state and
// calls its hooks the right number of times, the sword combo chains on its bools and ends its swings before
// leaving them, the gaits keep planted feet still at their blend speeds, the bow cycle calls its hooks in order
// and holds the string at the chin, swapping the controllers keeps the locomotion going, and death holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "content/survivor_anim.h"
#include "platform/anim/animator.h"
#include "platform/anim/bones.h"
#include "platform/anim/rig.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

// The position of a name in this list is the template argument of the recorder's Hook, and the
// list's size sets how many hooks are registered. A new clip event needs only its exact name added
// here; a misspelt one would not match the function name the clip calls.
constexpr const char* kHookNames[] = {
    "PlayFootSound",   "PlaySwordSoundA", "PlaySwordSoundB", "PlaySwordSoundC", "PlaySwordSoundD", "PlaySwordSoundE",
    "OnEndMaleeA",     "OnEndMaleeB",     "OnEndMaleeC",     "OnEndMaleeD",     "OnEndMaleeE",     "OnChop",
    "OnPixAxe",        "OnFinishPickup",  "EnableAim",       "EnableArrow",     "PlayPullSound",   "Pull",
    "OnPullString",    "Release",         "DisableAim"};

}  // namespace

/// Records every hook the survivor's clips call, with the base layer's state at the time.
class SurvivorHookRecorder : public Behaviour {
 public:
  // calls and states grow together, so an index from First also finds the state that was current
  // at that call. Clearing only one of them breaks this pairing for whatever is read afterwards.
  std::vector<std::string> calls;
  std::vector<std::string> states;

  template <size_t I>
  void Hook() {
    calls.push_back(kHookNames[I]);
    // CurrentState is read during the call itself, which is what lets a test tell whether an end
    // hook came before or after the change to the next swing. Without an animator an empty string
    // is stored, so both lists stay the same length.
    const Animator* a = GetComponent<Animator>();
    states.push_back(a ? a->CurrentState() : "");
  }
  int Count(const std::string& hook) const { return int(std::count(calls.begin(), calls.end(), hook)); }
  /// The index of a hook's first call, or -1.
  int First(const std::string& hook) const {
    auto it = std::find(calls.begin(), calls.end(), hook);
    return it == calls.end() ? -1 : int(it - calls.begin());
  }
};

// The fold over the comma operator makes one Op call for each index, in the order of the list, and
// ties each name to the Hook instance with the same index.
template <size_t... I>
void RegisterHooks(TypeBuilder<SurvivorHookRecorder>& type, std::index_sequence<I...>) {
  (type.Op(kHookNames[I], &SurvivorHookRecorder::Hook<I>), ...);
}

VELORIA_REGISTER(SurvivorHookRecorder, Behaviour) {
  RegisterHooks(type, std::make_index_sequence<std::size(kHookNames)>{});
}

namespace {

class SurvivorAnimTest : public ::testing::Test {
 protected:
  // The test framework calls this once before each test, and the tests that loop over cases call
  // it again for each case. A person that is already set marks such a repeat: the old survivor is
  // destroyed and one step is run before the new one is made, so person, animator and hooks must
  // not be kept across the call.
  void SetUp() override {
    Log::SetEchoToStderr(false);
    if (person) {  // a case that starts over drops the survivor before
      world.Destroy(person);
      world.Step(1.0 / 60);
    }
    world.Services().animation = &system;
    world.AddSystem(&system);
    person = &world.CreateObject("Survivor");
    BuildHumanoid(*person);
    // The controller is set in the callback given to AddComponent, so the animator already has it
    // when the step below runs.
    animator = &person->AddComponent<Animator>([](Animator& a) { a.SetController(LocomotionFemaleBowController()); });
    hooks = &person->AddComponent<SurvivorHookRecorder>();
    // One step before the test begins, so triggers and bools are set on an animator that is
    // already running.
    world.Step(1.0 / 60);
  }
  SceneObject* Bone(const char* name) { return BoneIndex(*person).Find(name); }
  // The position is in the survivor's own space, so moving or turning her root does not change it:
  // y is the height above her root, and +Z is the way she faces.
  glm::vec3 Local(const char* bone) { return person->transform().InverseTransformPoint(Bone(bone)->transform().Position()); }
  // Steps for some seconds, noting each base-layer state entered (in order, without repeats).
  std::vector<std::string> Run(double seconds, int layer = 0) {
    // The frame count is rounded, so 0.1 s gives 6 steps and 1.0 / 60 gives exactly one. The next
    // state is noted as well as the current one, so a state is listed as soon as the fade into it
    // begins. A state that is entered again keeps its first place, so the list cannot show a
    // return to Locomotion; the tests ask State for that.
    std::vector<std::string> seen;
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
      world.Step(1.0 / 60);
      for (const AnimatorStateInfo& s : {animator->GetCurrentStateInfo(layer), animator->GetNextStateInfo(layer)})
        if (!s.name.empty() && std::find(seen.begin(), seen.end(), s.name) == seen.end()) seen.push_back(s.name);
    }
    return seen;
  }
  // During a fade this is the state being left, not the one coming in.
  std::string State(int layer = 0) const { return animator->GetCurrentStateInfo(layer).name; }

  // Members are destroyed in reverse order, so the world goes first, while the animation system it
  // points to still exists.
  AnimationSystem system;
  World world;
  SceneObject* person = nullptr;
  Animator* animator = nullptr;
  SurvivorHookRecorder* hooks = nullptr;
};

TEST_F(SurvivorAnimTest, BothControllersAreValidAndShareTheirParametersAndLocomotionStates) {
  const auto plain = LocomotionFemaleBowController(), aim = LocomotionFemaleBowAimController();
  EXPECT_EQ(plain->name, "LocomotionFemaleBow");
  EXPECT_EQ(aim->name, "LocomotionFemaleBowAim");
  // The lookup by name must give the same controller object as the function does, not an equal
  // copy.
  EXPECT_EQ(AssetRegistry::Find<AnimatorController>("LocomotionFemaleBow"), plain);
  EXPECT_EQ(AssetRegistry::Find<AnimatorController>("LocomotionFemaleBowAim"), aim);
  EXPECT_EQ(plain->Validate(), "");
  EXPECT_EQ(aim->Validate(), "");
  using T = ParameterType;
  const std::pair<const char*, T> parameters[] = {
      {"forward", T::Float},  {"sprint", T::Bool},       {"grounded", T::Bool},   {"jump", T::Trigger},
      {"aim", T::Bool},       {"pullString", T::Bool},   {"fire", T::Trigger},    {"pickaxe", T::Trigger},
      {"axe", T::Trigger},    {"StartMalee", T::Trigger}, {"isMaleeB", T::Bool},  {"isMaleeC", T::Bool},
      {"isMaleeD", T::Bool},  {"isMaleeE", T::Bool},     {"EndMalee", T::Trigger}, {"react", T::Trigger},
      {"die", T::Bool},       {"Pickup", T::Trigger},    {"hold", T::Bool}};
  for (const auto& c : {plain, aim}) {
    // The matching count, together with finding every listed name below, rules out an extra
    // parameter in either controller.
    EXPECT_EQ(c->parameters.size(), std::size(parameters)) << c->name;
    for (const auto& [name, type] : parameters) {
      const AnimatorParameter* p = c->FindParameter(name);
      ASSERT_NE(p, nullptr) << c->name << " " << name;
      EXPECT_EQ(p->type, type) << c->name << " " << name;
    }
    // Bools keep their default as a number, so 1 means true. With 0 she would start by falling,
    // since a cleared grounded leads to Airborne.
    EXPECT_EQ(c->FindParameter("grounded")->defaultValue, 1) << "she starts on the ground";
  }
  // The layers both have carry the same states at the same index, so a swap keeps them playing.
  ASSERT_EQ(plain->layers.size(), 2u);
  // The aiming controller has one layer more, at the end, so the shared layers keep their indices
  // 0 and 1. The exact count also guards the use of layers[2] below.
  ASSERT_EQ(aim->layers.size(), 3u);
  for (size_t l = 0; l < plain->layers.size(); ++l) {
    EXPECT_EQ(plain->layers[l].name, aim->layers[l].name);
    ASSERT_EQ(plain->layers[l].states.size(), aim->layers[l].states.size());
    for (size_t s = 0; s < plain->layers[l].states.size(); ++s)
      EXPECT_EQ(plain->layers[l].states[s].name, aim->layers[l].states[s].name);
  }
  EXPECT_EQ(aim->layers[2].name, "Bow");
  for (const char* bone : {"Spine", "Chest", "Head", "LeftUpperArm", "RightHand"})
    EXPECT_NE(std::find(aim->layers[2].mask.begin(), aim->layers[2].mask.end(), bone), aim->layers[2].mask.end()) << bone;
  EXPECT_EQ(std::find(aim->layers[2].mask.begin(), aim->layers[2].mask.end(), "LeftUpperLeg"), aim->layers[2].mask.end())
      << "the legs keep the locomotion";
}

TEST_F(SurvivorAnimTest, ClipsHaveTheirLengthsAndHooksAtTheirMoments) {
  struct Case {
    const char* clip;
    float minLength, maxLength;
    std::vector<std::pair<const char*, double>> events;  // a negative time: at the clip's very end
  };
  // A time that is not negative is a lower bound in seconds, not an exact moment: OnChop may come
  // at 0.3 s or later, but not earlier. The events are listed in the order the clip must hold
  // them.
  const Case cases[] = {
      {"SurvivorSwingA", 0.5f, 0.9f, {{"PlaySwordSoundA", 0.2}, {"OnEndMaleeA", -1}}},
      {"SurvivorSwingB", 0.5f, 0.9f, {{"PlaySwordSoundB", 0.2}, {"OnEndMaleeB", -1}}},
      {"SurvivorSwingC", 0.5f, 0.9f, {{"PlaySwordSoundC", 0.2}, {"OnEndMaleeC", -1}}},
      {"SurvivorSwingD", 0.5f, 0.9f, {{"PlaySwordSoundD", 0.2}, {"OnEndMaleeD", -1}}},
      {"SurvivorSwingE", 0.5f, 0.9f, {{"PlaySwordSoundE", 0.2}, {"OnEndMaleeE", -1}}},
      {"SurvivorAxe", 0.6f, 1.6f, {{"OnChop", 0.3}}},
      {"SurvivorPickaxe", 0.6f, 1.6f, {{"OnPixAxe", 0.3}}},
      {"SurvivorPickup", 0.6f, 2.0f, {{"OnFinishPickup", -1}}},
      {"SurvivorBowDrawArrow", 0.3f, 1.2f, {{"EnableAim", 0}, {"EnableArrow", 0.1}}},
      {"SurvivorBowPull", 0.3f, 1.2f, {{"PlayPullSound", 0}, {"Pull", 0.01}, {"OnPullString", -1}}},
      {"SurvivorBowRelease", 0.2f, 0.8f, {{"Release", 0}}},
      {"SurvivorBowNock", 0.3f, 1.0f, {{"EnableArrow", 0.1}}},
      {"SurvivorBowLower", 0.2f, 0.8f, {{"DisableAim", 0}}},
      {"SurvivorIdle", 2.0f, 6.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    const auto clip = SurvivorClip(c.clip);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Validate(), "");
    EXPECT_GE(clip->length, c.minLength);
    EXPECT_LE(clip->length, c.maxLength);
    // The sizes must match before both lists are indexed together. It also means that a clip with
    // an empty list, such as SurvivorIdle, may have no events at all.
    ASSERT_EQ(clip->events.size(), c.events.size());
    for (size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_EQ(clip->events[i].function, c.events[i].first);
      if (c.events[i].second < 0)
        EXPECT_NEAR(clip->events[i].time, clip->length, 1e-6);
      else
        EXPECT_GE(clip->events[i].time, c.events[i].second);
      // The check for an end event allows 1e-6 s on either side, so it would accept one just past
      // the length. This one does not: a position above 1.0 lies outside the pass.
      EXPECT_LE(clip->events[i].time / clip->length, 1.0) << "within the pass, as the animator counts it";
    }
  }
  // Each listed name must give a clip, and an unknown name gives null instead of some default
  // clip.
  for (const std::string& name : SurvivorClipNames()) EXPECT_NE(SurvivorClip(name), nullptr) << name;
  EXPECT_EQ(SurvivorClip("NoSuchClip"), nullptr);
}

TEST_F(SurvivorAnimTest, EachActionReachesItsStateCallsItsHooksOnceAndReturns) {
  struct Case {
    const char* name;
    std::function<void(Animator&)> start;
    // The layer whose states are watched: react and hold play on layer 1 over the locomotion, the
    // other actions on the base layer.
    int layer;
    const char* state;
    // A count of 0 is a check too: with no bool set for B, swing A must not run on into it.
    std::map<std::string, int> hooks;
    const char* after;  // the state after 3 s
  };
  // The actions started by a trigger are over within the 3 s and go back to Locomotion or Empty.
  // hold and die are bools that stay set, so their states must still be playing at the end.
  const Case cases[] = {
      {"axe", [](Animator& a) { a.SetTrigger("axe"); }, 0, "Axe", {{"OnChop", 1}}, "Locomotion"},
      {"pickaxe", [](Animator& a) { a.SetTrigger("pickaxe"); }, 0, "Pickaxe", {{"OnPixAxe", 1}}, "Locomotion"},
      {"Pickup", [](Animator& a) { a.SetTrigger("Pickup"); }, 0, "Pickup", {{"OnFinishPickup", 1}}, "Locomotion"},
      {"StartMalee", [](Animator& a) { a.SetTrigger("StartMalee"); }, 0, "SwingA",
       {{"PlaySwordSoundA", 1}, {"OnEndMaleeA", 1}, {"OnEndMaleeB", 0}, {"PlaySwordSoundB", 0}}, "Locomotion"},
      {"react", [](Animator& a) { a.SetTrigger("react"); }, 1, "React", {}, "Empty"},
      {"hold", [](Animator& a) { a.SetBool("hold", true); }, 1, "Hold", {}, "Hold"},
      {"die", [](Animator& a) { a.SetBool("die", true); }, 0, "Die", {}, "Die"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh survivor for each case
    c.start(*animator);
    const std::vector<std::string> seen = Run(3.0, c.layer);
    EXPECT_NE(std::find(seen.begin(), seen.end(), c.state), seen.end());
    EXPECT_EQ(State(c.layer), c.after);
    for (const auto& [hook, count] : c.hooks) EXPECT_EQ(hooks->Count(hook), count) << hook;
    EXPECT_EQ(hooks->Count("PlayFootSound"), 0) << "she stood still";
  }
}

TEST_F(SurvivorAnimTest, AJumpTakesOffStaysAirborneUntilGroundedAndLands) {
  animator->SetTrigger("jump");
  Run(0.1);
  EXPECT_EQ(State(), "JumpStart");
  // She leaves the ground only after JumpStart has been seen. Cleared together with the jump,
  // grounded could lead to Airborne by itself and hide a jump that does nothing.
  animator->SetBool("grounded", false);
  Run(1.5);
  EXPECT_EQ(State(), "Airborne") << "airborne as long as she is off the ground";
  animator->SetBool("grounded", true);
  const std::vector<std::string> seen = Run(1.0);
  // Run notes the current state before the next one, so the state she is leaving comes first even
  // if the fade to Land starts on the first step.
  EXPECT_EQ(seen.front(), "Airborne");
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Land"), seen.end());
  EXPECT_EQ(State(), "Locomotion");
  // Walking off an edge falls without a jump.
  animator->SetBool("grounded", false);
  Run(0.5);
  EXPECT_EQ(State(), "Airborne");
}

TEST_F(SurvivorAnimTest, TheComboChainsOnItsBoolsAndEndsEachSwingBeforeTheNext) {
  animator->SetTrigger("StartMalee");
  // 0.3 s is well inside swing A, which lasts at least 0.5 s, so the bool for B arrives in the
  // middle of the swing, as a press would.
  Run(0.3);
  EXPECT_EQ(State(), "SwingA");
  animator->SetBool("isMaleeB", true);  // pressed during A
  std::vector<std::string> seen;
  // Waits for SwingB to become the current state, for at most 60 frames, or 1 s. If the chain is
  // broken the loop still ends, and the check after it fails.
  for (int i = 0; i < 60 && State() != "SwingB"; ++i) world.Step(1.0 / 60);
  EXPECT_EQ(State(), "SwingB");
  animator->SetBool("isMaleeC", true);  // pressed during B
  seen = Run(3.0);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "SwingC"), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "SwingD"), seen.end()) << "no press for D";
  EXPECT_EQ(State(), "Locomotion");
  for (const char* hook : {"OnEndMaleeA", "OnEndMaleeB", "OnEndMaleeC", "PlaySwordSoundA", "PlaySwordSoundB", "PlaySwordSoundC"})
    EXPECT_EQ(hooks->Count(hook), 1) << hook;
  for (const char* hook : {"OnEndMaleeD", "OnEndMaleeE", "PlaySwordSoundD"}) EXPECT_EQ(hooks->Count(hook), 0) << hook;
  // Each end hook fires while its own swing is still the current state, before the next one's whoosh.
  const std::pair<const char*, const char*> ends[] = {{"OnEndMaleeA", "SwingA"}, {"OnEndMaleeB", "SwingB"}, {"OnEndMaleeC", "SwingC"}};
  // First gives the index of the call, and states holds the base state at that same index, so a
  // hook that fired only after the change would show the next swing here.
  for (const auto& [hook, state] : ends) EXPECT_EQ(hooks->states[size_t(hooks->First(hook))], state) << hook;
  EXPECT_LT(hooks->First("OnEndMaleeA"), hooks->First("PlaySwordSoundB"));
  EXPECT_LT(hooks->First("OnEndMaleeB"), hooks->First("PlaySwordSoundC"));
}

TEST_F(SurvivorAnimTest, TheWholeComboRunsAllFiveSwings) {
  // With every bool set before the start, each swing finds its way to the next one already open.
  for (const char* b : {"isMaleeB", "isMaleeC", "isMaleeD", "isMaleeE"}) animator->SetBool(b, true);
  animator->SetTrigger("StartMalee");
  const std::vector<std::string> seen = Run(5.0);
  // Locomotion leads the list because it is still the current state on the first step. Her return
  // to it adds no entry, so it is checked through State below.
  const std::vector<std::string> expected = {"Locomotion", "SwingA", "SwingB", "SwingC", "SwingD", "SwingE"};
  ASSERT_GE(seen.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), seen.begin()));
  EXPECT_EQ(State(), "Locomotion") << "E always returns";
  for (const char* s : {"A", "B", "C", "D", "E"}) {
    EXPECT_EQ(hooks->Count(std::string("OnEndMalee") + s), 1) << s;
    EXPECT_EQ(hooks->Count(std::string("PlaySwordSound") + s), 1) << s;
  }
}

TEST_F(SurvivorAnimTest, EndMaleeLeavesASwingAtOnceAndALeftoverOneDoesNotCutTheNextCombo) {
  // B is allowed from the start, so 0.8 s in, swing A has ended and B is playing but not yet
  // finished.
  animator->SetBool("isMaleeB", true);
  animator->SetTrigger("StartMalee");
  Run(0.8);
  ASSERT_EQ(State(), "SwingB");
  animator->SetTrigger("EndMalee");
  // One frame is enough for the trigger to be taken: the fade has begun, so Locomotion is the next
  // state while B is still the current one.
  Run(1.0 / 60);
  EXPECT_EQ(animator->GetNextStateInfo(0).name, "Locomotion") << "the fade home starts the next frame";
  Run(1.5);
  EXPECT_EQ(State(), "Locomotion");
  EXPECT_EQ(hooks->Count("OnEndMaleeB"), 0) << "B was cut short";

  // Without this the second combo would run on into B again; here it should be swing A alone.
  animator->SetBool("isMaleeB", false);
  // This trigger is set while no swing is playing. If it stayed pending, it would end the next
  // swing A as soon as it began, before its end hook.
  animator->SetTrigger("EndMalee");  // a late end of combo, after she already returned
  Run(0.5);
  animator->SetTrigger("StartMalee");
  Run(1.0);
  // One call comes from the first combo, whose swing A played through into B, and one from the new
  // swing. The 1 s run covers a swing of at most 0.9 s.
  EXPECT_EQ(hooks->Count("OnEndMaleeA"), 2) << "the new swing A played to its end";
}

TEST_F(SurvivorAnimTest, GaitsCallFootstepsAndKeepPlantedFeetWithTheGround) {
  struct Case {
    float forward;
    int minSteps, maxSteps;  // in 3 s
  };
  const Case cases[] = {{0, 0, 0}, {kSurvivorWalkSpeed, 6, 8}, {kSurvivorRunSpeed, 8, 10}, {kSurvivorSprintSpeed, 9, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE("forward " + std::to_string(c.forward));
    SetUp();
    animator->SetFloat("forward", c.forward);
    Run(0.5);
    // The half second before this lets the gait settle; its footsteps are dropped so that only the
    // 180 frames measured below, 3 s, are counted.
    hooks->calls.clear();
    // A planted ankle (flat at its standing height) must travel back at the speed she moves forward.
    double planted = 0, travel = 0;
    float lowest = 1e9f;
    glm::vec3 previous[2] = {Local("LeftFoot"), Local("RightFoot")};
    for (int i = 0; i < 180; ++i) {
      world.Step(1.0 / 60);
      int f = 0;
      for (const char* foot : {"LeftFoot", "RightFoot"}) {
        const glm::vec3 p = Local(foot);
        lowest = std::min(lowest, p.y);
        // A standing ankle is at 0.075 m, so the limit leaves 4 mm. The foot has to be below it in
        // this frame and in the previous one, or the step would include a part of the lift or the
        // landing.
        if (p.y < 0.079f && previous[f].y < 0.079f) {
          planted += 1.0 / 60;
          // In her own space a planted foot moves backward, so the earlier z minus the present one
          // is positive: at 1.5 m/s it is 0.025 m a frame. When both feet are planted, time and
          // travel are both added twice, and their ratio stays the speed.
          travel += previous[f].z - p.z;
        }
        previous[f++] = p;
      }
    }
    EXPECT_GE(hooks->Count("PlayFootSound"), c.minSteps);
    EXPECT_LE(hooks->Count("PlayFootSound"), c.maxSteps);
    EXPECT_NEAR(lowest, 0.075f, 0.01f) << "the feet come down to the ground";
    // This also guards the division below, since a gait whose feet never come down would leave
    // planted at zero.
    ASSERT_GT(planted, 0.3) << "some of the time a foot is planted";
    // The allowed error grows with the speed: 0.1 m/s when standing, 0.5 m/s at a forward of 5.
    EXPECT_NEAR(travel / planted, c.forward, 0.1 + 0.08 * c.forward) << "planted feet do not slide";
  }
}

TEST_F(SurvivorAnimTest, TheBowCycleCallsItsHooksInOrderAndDrawsToTheChin) {
  // The bow states are on layer 2, which only the aiming controller has, so the swap has to come
  // before any State(2).
  animator->SetController(LocomotionFemaleBowAimController());
  animator->SetBool("aim", true);
  Run(1.2);
  EXPECT_EQ(State(2), "Aim");
  EXPECT_EQ(hooks->Count("EnableAim"), 1);
  EXPECT_EQ(hooks->Count("EnableArrow"), 1);
  const glm::vec3 bowHand = Local("LeftHand"), shoulder = Local("LeftUpperArm");
  EXPECT_GT(bowHand.z - shoulder.z, 0.4f) << "the bow arm is out toward +Z";
  EXPECT_NEAR(bowHand.y, shoulder.y, 0.12f) << "at shoulder height";

  animator->SetBool("pullString", true);
  Run(1.2);
  EXPECT_EQ(State(2), "FullDraw");
  // The chin is taken as a point 3 cm below and 6 cm in front of the head bone, in her own space.
  const glm::vec3 chin = Local("Head") + glm::vec3(0, -0.03f, 0.06f);
  EXPECT_LT(glm::distance(Local("RightHand"), chin), 0.12f) << "the string hand rests at the chin";
  EXPECT_GT(glm::distance(Local("RightHand"), Local("LeftHand")), 0.55f) << "fully drawn";

  // The shot and the end of the pull are both set before the next step, so the controller sees
  // them together and does not take the cleared bool alone for a draw that was given up.
  animator->SetTrigger("fire");
  animator->SetBool("pullString", false);
  Run(1.5);
  EXPECT_EQ(State(2), "Aim");
  // The second EnableArrow belongs to nocking the next arrow after the shot. Comparing the whole
  // list fixes the number of calls as well as their order.
  const std::vector<std::string> order = {"EnableAim", "EnableArrow", "PlayPullSound", "Pull", "OnPullString", "Release", "EnableArrow"};
  std::vector<std::string> bow;
  for (const std::string& call : hooks->calls)
    if (call != "PlayFootSound") bow.push_back(call);
  EXPECT_EQ(bow, order);

  animator->SetBool("aim", false);
  Run(1.0);
  EXPECT_EQ(State(2), "BowOff");
  EXPECT_EQ(hooks->Count("DisableAim"), 1);
  EXPECT_EQ(State(0), "Locomotion") << "the legs never left the locomotion";
}

TEST_F(SurvivorAnimTest, SwappingControllersEveryFrameKeepsTheLocomotionGoing) {
  // A second survivor that never swaps sets the pace.
  SceneObject& other = world.CreateObject("Steady");
  BuildHumanoid(other);
  Animator& steady = other.AddComponent<Animator>([](Animator& a) { a.SetController(LocomotionFemaleBowController()); });
  steady.SetFloat("forward", kSurvivorWalkSpeed);
  animator->SetFloat("forward", kSurvivorWalkSpeed);
  world.Step(1.0 / 60);
  // The two survivors started on different frames, so their times differ from the beginning. What
  // must hold is this difference, not equal times.
  const double offset = animator->NormalizedTime() - steady.NormalizedTime();
  for (int i = 0; i < 150; ++i) {
    // She begins with the plain controller, and an even i sets the aiming one, so every pass is a
    // real swap, including the first.
    animator->SetController(i % 2 ? LocomotionFemaleBowController() : LocomotionFemaleBowAimController());
    world.Step(1.0 / 60);
    ASSERT_EQ(State(), "Locomotion");
    // A swap that restarted the state, or lost even part of a frame, would change the difference
    // at once; the small tolerance covers rounding only.
    EXPECT_NEAR(animator->NormalizedTime() - steady.NormalizedTime(), offset, 1e-6) << "frame " << i;
  }
  EXPECT_NEAR(animator->GetFloat("forward"), kSurvivorWalkSpeed, 1e-6) << "the shared parameter kept its value";
  // The 150 frames are 2.5 s. Walking gives at least 6 footsteps in 3 s, so about 5 are due here,
  // and 4 leaves room for where in the stride she started.
  EXPECT_GE(hooks->Count("PlayFootSound"), 4);
}

TEST_F(SurvivorAnimTest, DeathFallsAndHoldsWhileDieIsSet) {
  animator->SetBool("die", true);
  Run(2.5);
  // These are taken once the fall is over and serve as the reference for the check below that she
  // no longer moves.
  const glm::vec3 hips = Local("Hips"), head = Local("Head");
  EXPECT_LT(hips.y, 0.3f) << "she is down";
  EXPECT_LT(head.y, 0.35f) << "lying, not kneeling";
  // Two of these triggers would start something on the base layer and react on layer 1, so the
  // dead state has to hold back both layers.
  animator->SetTrigger("StartMalee");
  animator->SetTrigger("jump");
  animator->SetTrigger("react");
  Run(1.5);
  EXPECT_EQ(State(), "Die");
  EXPECT_EQ(State(1), "Empty");
  EXPECT_LT(glm::distance(Local("Hips"), hips), 1e-4f) << "and lies still";
  EXPECT_LT(glm::distance(Local("Head"), head), 1e-4f);
  // While she is dead nothing uses these triggers up, so they could still be pending. Left set,
  // they could start a swing or a jump as soon as die is cleared, instead of Locomotion.
  for (const char* trigger : {"StartMalee", "jump", "react"}) animator->ResetTrigger(trigger);  // as on a respawn
  animator->SetBool("die", false);
  Run(0.6);
  EXPECT_EQ(State(), "Locomotion");
}

}  // namespace
