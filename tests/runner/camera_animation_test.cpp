// The camera's and the right hand's animation controllers against the shipped state
// machines: each operation reaches the parameter and the state the asset defines, and the
// camera controller can be used from another component's created hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/world.h"
#include "runner/camera_animation_controller.h"
#include "runner/hands_animation_controller.h"

namespace {

constexpr float kDt = 1.f / 60.f;

class AnimationControllers : public testing::Test {
 protected:
  void SetUp() override {
    eng::RegisterAnimationAssets();
    world_ = std::make_unique<eng::World>();
    scene_ = &world_->CreateScene("Main");
  }

  eng::AnimatorController* Load(const char* path) {
    std::vector<eng::LoadError> errors;
    auto* c = dynamic_cast<eng::AnimatorController*>(
        world_->assets().Load(path, eng::AnimatorController::kAssetKind, *world_, errors));
    EXPECT_TRUE(c) << path;
    return c;
  }
  // The world advances the state machines at frame step 7.
  void Frame() { world_->Frame(kDt); }
  static std::string State(const eng::Animator& a) {
    const eng::AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    for (const char* name : {"Idle", "Walk", "Jump", "Land", "Hit", "Touch", "Release"}) {
      if (info.IsName(name)) return name;
    }
    return "?";
  }

  std::unique_ptr<eng::World> world_;
  eng::Scene* scene_ = nullptr;
};

TEST_F(AnimationControllers, CameraOperationsSetTheParametersTheStateMachineReads) {
  using Op = void (CameraAnimationController::*)();
  constexpr Op kWalk = &CameraAnimationController::Walk;
  constexpr Op kStop = &CameraAnimationController::Stop;
  constexpr Op kJump = &CameraAnimationController::Jump;
  constexpr Op kLand = &CameraAnimationController::Land;
  constexpr Op kDamage = &CameraAnimationController::RecieveDamage;
  struct Case {
    const char* name;
    std::vector<Op> calls;  // all between two frames
    bool walk;
    const char* state;  // after one animation step
  };
  const Case cases[] = {
      {"nothing called: standing", {}, false, "Idle"},
      {"Walk", {kWalk}, true, "Walk"},
      {"Walk twice", {kWalk, kWalk}, true, "Walk"},
      {"Stop after Walk: the last value counts", {kWalk, kStop}, false, "Idle"},
      {"Walk, Stop, Walk", {kWalk, kStop, kWalk}, true, "Walk"},
      {"Jump", {kJump}, false, "Jump"},
      {"Land", {kLand}, false, "Land"},
      {"RecieveDamage fires the attack reaction", {kDamage}, false, "Hit"},
      {"a jump while riding keeps Walk set", {kWalk, kJump}, true, "Jump"},
  };
  eng::AnimatorController* machine = Load("animation/camera.animator.json");
  ASSERT_TRUE(machine);
  world_->ActivateScene(*scene_);
  eng::ScopedLogCapture logs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::SceneObject& camera = world_->CreateObject(c.name);
    eng::Animator& animator = camera.AddComponent<eng::Animator>();
    animator.controller = machine;
    CameraAnimationController& controller = camera.AddComponent<CameraAnimationController>();
    for (Op op : c.calls) (controller.*op)();
    Frame();
    EXPECT_EQ(animator.GetBool(CameraAnimationController::hashInWalk), c.walk);
    EXPECT_EQ(State(animator), c.state);
    world_->Destroy(camera);
  }
  // A wrong name or kind would have been a warning from the Animator.
  EXPECT_EQ(logs.sink().CountAt(eng::LogLevel::Warning), 0);
}

// The rig sits above the camera and stops it from its own created hook, in the same batch.
class RigProbe : public eng::Component {
  BR_COMPONENT(RigProbe)
 public:
  eng::Ref<CameraAnimationController> camera;
  void OnCreate() override { camera->Walk(); }
};

TEST_F(AnimationControllers, CameraControllerIsUsableFromAnEarlierComponentsCreatedHook) {
  eng::AnimatorController* machine = Load("animation/camera.animator.json");
  ASSERT_TRUE(machine);
  // Dormant objects, created in this order: the rig's hook comes first in the batch.
  eng::SceneObject& rig = scene_->CreateObject("Rig");
  RigProbe& probe = rig.AddComponent<RigProbe>();
  eng::SceneObject& camera = scene_->CreateObject("Camera", &rig);
  eng::Animator& animator = camera.AddComponent<eng::Animator>();
  animator.controller = machine;
  probe.camera = &camera.AddComponent<CameraAnimationController>();

  world_->ActivateScene(*scene_);
  EXPECT_TRUE(animator.GetBool(CameraAnimationController::hashInWalk));
}

TEST_F(AnimationControllers, ControllersWithoutTheirAnimatorWarnOnceAndIgnoreCalls) {
  world_->ActivateScene(*scene_);
  eng::ScopedLogCapture logs;
  eng::SceneObject& rig = world_->CreateObject("Rig");
  CameraAnimationController& camera = rig.AddComponent<CameraAnimationController>();
  HandsAnimationController& hands = rig.AddComponent<HandsAnimationController>();
  camera.Walk();
  camera.Jump();
  camera.RecieveDamage();
  hands.RightHandFingerIn();
  hands.RightHandFingerOut();
  hands.RightHandFingerIn();
  Frame();
  EXPECT_EQ(logs.sink().CountAt(eng::LogLevel::Warning), 2);  // one each
}

TEST_F(AnimationControllers, RightHandFingerInAndOutFireTouchAndDetouch) {
  struct Case {
    const char* name;
    const char* operation;  // called by name, as a clip event or a scene binding does
    const char* state;
  };
  const Case cases[] = {
      {"finger in", "RightHandFingerIn", "Touch"},
      {"finger out", "RightHandFingerOut", "Release"},
  };
  eng::AnimatorController* machine = Load("animation/right_hand.animator.json");
  ASSERT_TRUE(machine);
  world_->ActivateScene(*scene_);
  eng::ScopedLogCapture logs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::SceneObject& rig = world_->CreateObject("Rig");
    eng::SceneObject& hand = world_->CreateObject("RightHand", &rig);
    // The shipped rig's layout: the hand's clips pose its finger model and that model's pose.
    world_->CreateObject("Pose", &world_->CreateObject("Finger", &hand));
    eng::Animator& animator = hand.AddComponent<eng::Animator>();
    animator.controller = machine;
    HandsAnimationController& hands = rig.AddComponent<HandsAnimationController>();
    hands._rightHandAnimator = &animator;
    Frame();
    ASSERT_EQ(State(animator), "Idle");

    const eng::MethodInfo* method = nullptr;
    for (const eng::MethodInfo& m : hands.type().methods) {
      if (std::string(m.name) == c.operation) method = &m;
    }
    ASSERT_TRUE(method);
    method->invoke(hands, eng::MethodCall{});
    Frame();
    EXPECT_EQ(State(animator), c.state);
    world_->Destroy(rig);
  }
  EXPECT_EQ(logs.sink().CountAt(eng::LogLevel::Warning), 0);
}

}  // namespace
