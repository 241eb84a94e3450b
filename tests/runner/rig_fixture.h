// A player rig for tests of the runner, built in code as the main scene lays it out (rig
// object with Player, PathFollower, MovementController, a capsule and a kinematic body; the
// camera two levels down with its Animator and CameraAnimationController), roads made of
// BezierPath + LevelPath, trigger volumes, and frames at a fixed 1/60 s that also advance
// the animation state machines, so the camera's states can be read after each frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/event_aggregator.h"
#include "core/game_events.h"
#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/bezier_path.h"
#include "engine/collider.h"
#include "engine/scene_loader.h"
#include "engine/world.h"
#include "game/fixture.h"
#include "runner/camera_animation_controller.h"
#include "runner/level_path.h"
#include "runner/movement_controller.h"
#include "runner/path_follower.h"
#include "runner/player.h"

namespace rig_test {

inline constexpr float kDt = spine_test::kFrameTime;

// Records the frames in which the rig entered the trigger volume on its object (and, with a
// journal, the object's name). It sits before the trigger's own component, which may remove
// the object (and so silence the components after it); the frames go to a list the test
// owns, so they outlive such a trigger.
class RideContactProbe : public eng::Component {
  BR_COMPONENT(RideContactProbe)

 public:
  static inline std::vector<std::string>* journal = nullptr;
  std::vector<uint64_t>* frames = nullptr;

 protected:
  void OnTriggerEnter(eng::Collider& other) override {
    if (!other.sceneObject().GetComponent<Player>()) return;
    if (frames) frames->push_back(world().frameCount());
    if (journal) journal->push_back(sceneObject().name());
  }
};

// Stands in for a battle stage's trigger: posts the battle event when the rig enters.
class BattleTriggerStandIn : public eng::Component {
  BR_COMPONENT(BattleTriggerStandIn)

 public:
  eng::TransformRef objectToLook;
  float rotationDuration = 0.f;
  float stopDuration = 0.f;
  static void DescribeFields(eng::Fields<BattleTriggerStandIn>& f) {
    f.Add<&BattleTriggerStandIn::objectToLook>("objectToLook")
        .Add<&BattleTriggerStandIn::rotationDuration>("rotationDuration")
        .Add<&BattleTriggerStandIn::stopDuration>("stopDuration");
  }

 protected:
  void OnTriggerEnter(eng::Collider& other) override {
    if (!other.sceneObject().GetComponent<Player>()) return;
    EventAggregator::Post(this, GameEvents::BattleTriggerEnteredEvent{
                                    objectToLook.get(), rotationDuration, stopDuration});
  }
};

// Counts the physics steps, to tell which step reported a contact.
class PhysicsStepCounter : public eng::Component {
  BR_COMPONENT(PhysicsStepCounter)

 public:
  int steps = 0;

 protected:
  void OnPhysicsStep() override { ++steps; }
};

inline void RegisterProbes() {
  eng::ComponentRegistry::Global().Add<RideContactProbe>();
  eng::ComponentRegistry::Global().Add<BattleTriggerStandIn>();
}

struct Rig {
  eng::SceneObject* object = nullptr;
  Player* player = nullptr;
  PathFollower* follower = nullptr;
  MovementController* movement = nullptr;
  eng::CapsuleCollider* capsule = nullptr;
  eng::Animator* cameraAnimator = nullptr;
  CameraAnimationController* camera = nullptr;

  eng::Vec3 position() const { return object->transform().position(); }
  eng::Vec3 forward() const { return object->transform().forward(); }
  float speed() const { return follower->Speed(); }
};

inline void ExpectNear(const eng::Vec3& a, const eng::Vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

class RigTest : public spine_test::SpineTest {
 protected:
  RigTest() {
    eng::RegisterAnimationAssets();
    RegisterProbes();
  }
  ~RigTest() override { RideContactProbe::journal = nullptr; }

  // The rig in a scene of its own, activated as one batch. The speed curve is linear, so
  // tween values can be worked out by hand.
  Rig& BuildRig(const std::function<void(Player&)>& configure = {}) {
    eng::Scene& scene = world->CreateScene("Main");
    eng::SceneObject& root = scene.CreateObject("PlayerRig");
    rig.object = &root;
    rig.follower = &root.AddComponent<PathFollower>();
    rig.movement = &root.AddComponent<MovementController>();
    rig.movement->curve = eng::AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);
    rig.player = &root.AddComponent<Player>();
    rig.capsule = &root.AddComponent<eng::CapsuleCollider>();
    root.AddComponent<eng::Rigidbody>().isKinematic = true;
    eng::SceneObject& parent = scene.CreateObject("CameraParent", &root);
    eng::SceneObject& camera = scene.CreateObject("Camera", &parent);
    rig.cameraAnimator = &camera.AddComponent<eng::Animator>();
    rig.cameraAnimator->controller = CameraController();
    rig.camera = &camera.AddComponent<CameraAnimationController>();
    rig.player->_pathFollower = rig.follower;
    rig.player->_movementController = rig.movement;
    rig.player->_cameraAnimationController = rig.camera;
    if (configure) configure(*rig.player);
    world->ActivateScene(scene);
    return rig;
  }

  // A road through `points` (world space) with its marker.
  LevelPath& Road(std::vector<eng::Vec3> points, float startDistance = 0.f,
                  eng::EndOfPathInstruction end = eng::EndOfPathInstruction::Stop) {
    eng::SceneObject& o = LiveObject("Road");
    o.AddComponent<eng::BezierPath>().SetPoints(std::move(points), false);
    LevelPath& level = o.AddComponent<LevelPath>();
    level.startDistance = startDistance;
    level.end = end;
    return level;
  }
  // The usual test road: straight along +z from the origin, 400 units long.
  LevelPath& StraightRoad() { return Road({{0, 0, 0}, {0, 0, 400}}); }

  // A trigger volume of `size` at `at` carrying a RideContactProbe, then T.
  template <class T>
  T& Trigger(const char* name, eng::Vec3 at, eng::Vec3 size = {6, 6, 2}) {
    eng::SceneObject& o = LiveObject(name);
    o.transform().SetPosition(at);
    auto& box = o.AddComponent<eng::BoxCollider>();
    box.isTrigger = true;
    box.size = size;
    o.AddComponent<RideContactProbe>().frames = &contactLists_.emplace_back();
    return o.AddComponent<T>();
  }
  // The contact frames of a trigger made by Trigger(); the list stays after the trigger goes.
  const std::vector<uint64_t>& ContactsOf(const eng::Component& trigger) {
    return *trigger.GetComponent<RideContactProbe>()->frames;
  }
  eng::SceneObject& Point(const char* name, eng::Vec3 at) {
    eng::SceneObject& o = LiveObject(name);
    o.transform().SetPosition(at);
    return o;
  }

  void Step(int frames = 1) { RunFrames(frames); }
  // Runs frames until `contacts` has one, at most `limit`; the frame of the first, or 0.
  uint64_t StepUntilContact(const std::vector<uint64_t>& contacts, int limit = 1200) {
    for (int i = 0; i < limit && contacts.empty(); ++i) Step();
    return contacts.empty() ? 0 : contacts.front();
  }

  bool Walking() const {
    return rig.cameraAnimator->GetBool(CameraAnimationController::hashInWalk);
  }
  bool CameraIn(const char* state) const {
    return rig.cameraAnimator->GetCurrentAnimatorStateInfo(0).IsName(state);
  }

  void PostStageCleared(eng::Transform* look = nullptr, float rotation = 0.f, float wait = 0.f) {
    EventAggregator::Post(nullptr,
                          GameEvents::AllEnemiesOnCurrentBattleStageDead{look, rotation, wait});
  }
  void PostBattle(eng::Transform* look, float rotation, float stop) {
    EventAggregator::Post(nullptr, GameEvents::BattleTriggerEnteredEvent{look, rotation, stop});
  }

  Rig rig;

 private:
  std::deque<std::vector<uint64_t>> contactLists_;

  eng::AnimatorController* CameraController() {
    std::vector<eng::LoadError> errors;
    eng::Asset* asset =
        world->assets().Load("animation/camera.animator.json", "animator", *world, errors);
    EXPECT_TRUE(errors.empty()) << eng::FormatErrors(errors);
    return dynamic_cast<eng::AnimatorController*>(asset);
  }
};

}  // namespace rig_test
