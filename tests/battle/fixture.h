// A small battle for tests: the spine's world (tests/game/fixture.h) with a game controller,
// a player rig in the main scene, and a level scene built in code with stages laid out as the
// game expects them: stage -> enemy root -> model (EnemyPopIt, Animator, AddforceToJump, a
// solid collider with a Rigidbody, an attack particle child) -> pimples (Pimple, a trigger
// SphereCollider on the pimple layer, a SkinnedMeshRenderer whose blend shape 0 pops).
//
// Build with AddStage / AddEnemy / AddBattleTrigger / AddAttackVolume, then StartLevel():
// the level scene goes live and two frames run, so first-frame hooks have run and the game
// time is past 0. The rig stands at the origin facing +z; enemies face it (-z).
//
// Templates made in code: coinTemplate (a bare "Coin" object), burstTemplate (a one-shot
// particle system) and deathTemplate (null unless a test sets one, e.g. to
// MakeDeathTemplate()). Tests may replace them before adding enemies.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/add_force_to_jump.h"
#include "battle/battle_stage.h"
#include "battle/battle_trigger.h"
#include "battle/enemy_attack_trigger.h"
#include "battle/enemy_pop_it.h"
#include "battle/pimple.h"
#include "battle/popit_death.h"
#include "core/event_aggregator.h"
#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/assets.h"
#include "engine/collider.h"
#include "engine/haptics.h"
#include "engine/mesh.h"
#include "engine/particles.h"
#include "engine/scene_loader.h"
#include "game/fixture.h"
#include "game/game_c.h"
#include "runner/camera_animation_controller.h"
#include "runner/player.h"

namespace battle_test {

inline constexpr int kPimpleLayer = 8;

// Every post of one hub record type, with its sender, while the recorder lives. `onPost`
// runs inside the delivery, to look at the world in the middle of a nested post.
template <class T>
class HubRecorder {
 public:
  HubRecorder() : connection_(EventAggregator::Connect<T>(Handler())) {}
  HubRecorder(const HubRecorder&) = delete;
  HubRecorder& operator=(const HubRecorder&) = delete;

  size_t count() const { return senders.size(); }

  std::vector<eng::Component*> senders;
  std::vector<T> records;
  std::function<void(eng::Component*)> onPost;

 private:
  EventAggregator::Callback<T> Handler() {
    return EventAggregator::Callback<T>::template Bind<&HubRecorder::On>(this);
  }
  void On(eng::Component* sender, const T& record) {
    senders.push_back(sender);
    records.push_back(record);
    if (onPost) onPost(sender);
  }

  eng::Connection connection_;
};

// How AddEnemy builds one enemy.
struct EnemyOptions {
  int pimples = 3;
  bool active = true;
  bool stopWalk = false;
  bool stopJump = false;
};

class BattleFixture : public spine_test::SpineTest {
 protected:
  struct Enemy {
    eng::SceneObject* root = nullptr;
    eng::SceneObject* model = nullptr;
    EnemyPopIt* popit = nullptr;
    AddforceToJump* events = nullptr;
    eng::Animator* animator = nullptr;
    eng::ParticleSystem* attackParticle = nullptr;
    std::vector<Pimple*> pimples;
  };
  struct Stage {
    eng::SceneObject* object = nullptr;
    BattleStage* stage = nullptr;
    std::deque<Enemy> enemies;
    BattleTrigger* trigger = nullptr;
  };

  BattleFixture() {
    eng::RegisterAnimationAssets();
    eng::RegisterMeshAssets();
    main = Boot();
    main.game->OnLevelEnd.Subscribe([this](bool win) { (win ? wins : losses) += 1; });
    enemyMachine = LoadAsset<eng::AnimatorController>("animation/enemy.animator.json");
    cameraMachine = LoadAsset<eng::AnimatorController>("animation/camera.animator.json");
    pimpleMesh = MakeMesh("meshes/test_pimple", 1);
    coinTemplate = MakeTemplate("Coin", nullptr);
    burstTemplate = MakeTemplate("PimpleBurst", [](eng::SceneObject& root) {
      eng::ParticleSystem& p = root.AddComponent<eng::ParticleSystem>();
      p.playOnAwake = false;
      p.burstCount = 5;
    });
    level = &world->CreateScene("Level");
    BuildRig();
  }

  template <class A>
  A* LoadAsset(const char* path) {
    std::vector<eng::LoadError> errors;
    A* asset = dynamic_cast<A*>(world->assets().Load(path, A::kAssetKind, *world, errors));
    EXPECT_TRUE(asset) << path << "\n" << eng::FormatErrors(errors);
    return asset;
  }

  // An object template with one root; `decorate` adds its components.
  eng::ObjectTemplate* MakeTemplate(const std::string& name,
                                    std::function<void(eng::SceneObject&)> decorate) {
    auto scene = std::make_unique<eng::Scene>(name, world.get());
    eng::SceneObject& root = scene->CreateObject(name);
    if (decorate) decorate(root);
    templates.push_back(std::make_unique<eng::ObjectTemplate>(std::move(scene)));
    return templates.back().get();
  }

  // A death effect: "PopitDeath" with a squashable "Body" (two blend shapes) and a "Burst".
  eng::ObjectTemplate* MakeDeathTemplate() {
    eng::Mesh* body = MakeMesh("meshes/test_death_body", 2);
    return MakeTemplate("PopitDeath", [body](eng::SceneObject& root) {
      eng::Scene& scene = *root.scene();
      PopitDeath& death = root.AddComponent<PopitDeath>();
      eng::SceneObject& b = scene.CreateObject("Body", &root);
      eng::SkinnedMeshRenderer& r = b.AddComponent<eng::SkinnedMeshRenderer>();
      r.SetSharedMesh(body);
      death._skinMeshRenderer = &r;
      eng::SceneObject& burst = scene.CreateObject("Burst", &root);
      eng::ParticleSystem& p = burst.AddComponent<eng::ParticleSystem>();
      p.playOnAwake = false;
      death._deathEffect = &p;
    });
  }

  // A stage object in the level scene with `enemies` enemies of `pimples` pimples each,
  // placed in a row 3 units apart.
  Stage& AddStage(int enemies, int pimples, eng::Vec3 position = {0.f, 0.f, 10.f},
                  int attacksToLoose = 3) {
    Stage& s = stages.emplace_back();
    s.object = &level->CreateObject("Stage " + std::to_string(stages.size()));
    s.object->transform().SetPosition(position);
    s.stage = &s.object->AddComponent<BattleStage>();
    s.stage->_attacksToLoose = attacksToLoose;
    s.stage->_rotationDuration = 0.5f;
    s.stage->_waitTimeBeforeMoveOn = 0.25f;
    for (int i = 0; i < enemies; ++i) {
      AddEnemy(s, {3.f * static_cast<float>(i) - 1.5f * static_cast<float>(enemies - 1), 0.f, 0.f},
               EnemyOptions{.pimples = pimples});
    }
    return s;
  }

  Enemy& AddEnemy(Stage& s, eng::Vec3 localPosition, EnemyOptions options = {}) {
    Enemy& e = s.enemies.emplace_back();
    const std::string n = std::to_string(s.enemies.size());
    e.root = &level->CreateObject("Enemy " + n, s.object);
    e.root->transform().SetLocalPosition(localPosition);
    e.root->transform().SetLocalEulerAngles({0.f, 180.f, 0.f});
    e.root->SetActive(options.active);
    e.model = &level->CreateObject("Model", e.root);
    e.animator = &e.model->AddComponent<eng::Animator>();
    e.animator->controller = enemyMachine;
    e.model->AddComponent<eng::SphereCollider>().radius = 1.f;
    e.model->AddComponent<eng::Rigidbody>();
    e.popit = &e.model->AddComponent<EnemyPopIt>();
    e.events = &e.model->AddComponent<AddforceToJump>();
    eng::SceneObject& flash = level->CreateObject("AttackParticle", e.model);
    e.attackParticle = &flash.AddComponent<eng::ParticleSystem>();
    e.attackParticle->playOnAwake = false;
    e.popit->_pimpleButton = coinTemplate;
    e.popit->_particleForPimple = burstTemplate;
    e.popit->_deathPopit = deathTemplate;
    e.popit->_attackParticle = e.attackParticle;
    e.popit->_stopWalk = options.stopWalk;
    e.popit->_stopJump = options.stopJump;
    for (int i = 0; i < options.pimples; ++i) {
      eng::SceneObject& p = level->CreateObject("Pimple " + std::to_string(i + 1), e.model);
      p.SetLayer(kPimpleLayer);
      p.transform().SetLocalPosition(
          {0.4f * static_cast<float>(i % 3) - 0.4f, 0.4f * static_cast<float>(i / 3), 0.9f});
      eng::SphereCollider& c = p.AddComponent<eng::SphereCollider>();
      c.radius = 0.2f;
      c.isTrigger = true;
      p.AddComponent<eng::SkinnedMeshRenderer>().SetSharedMesh(pimpleMesh);
      e.pimples.push_back(&p.AddComponent<Pimple>());
    }
    return e;
  }

  // The stage's trigger volume, a box of `size` around `center` (world).
  BattleTrigger& AddBattleTrigger(Stage& s, eng::Vec3 center = {0.f, 0.f, 0.f},
                                  eng::Vec3 size = {4.f, 4.f, 4.f}) {
    eng::SceneObject& o = level->CreateObject("BattleTrigger " + s.object->name());
    o.transform().SetPosition(center);
    eng::BoxCollider& box = o.AddComponent<eng::BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    s.trigger = &o.AddComponent<BattleTrigger>();
    s.trigger->_battleStage = s.stage;
    s.trigger->_objectLookAt = &s.object->transform();
    s.trigger->_rotateDuration = 0.4f;
    s.trigger->_stopDuration = 0.3f;
    return *s.trigger;
  }

  // An attack volume: a box of `size` around `center` (world).
  eng::SceneObject& AddAttackVolume(eng::Vec3 center, eng::Vec3 size) {
    eng::SceneObject& o = level->CreateObject("AttackVolume");
    o.transform().SetPosition(center);
    eng::BoxCollider& box = o.AddComponent<eng::BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    o.AddComponent<EnemyAttackTrigger>();
    return o;
  }

  // The level goes live; two frames run its first-frame hooks and move the clock past 0.
  void StartLevel() {
    world->ActivateScene(*level);
    RunFrames(2);
  }

  // What the touch ray caster posts when its ray hits an active pimple.
  static void Touch(Pimple& pimple) {
    EventAggregator::Post(&pimple, GameEvents::PimpleTouchedEvent{});
  }
  // Pops every pimple of the enemy but `keep`.
  static void TouchAllBut(const Enemy& e, size_t keep) {
    for (size_t i = keep; i < e.pimples.size(); ++i) Touch(*e.pimples[i]);
  }

  eng::CountingHaptics& haptics() const {
    return dynamic_cast<eng::CountingHaptics&>(world->haptics());
  }
  // Root objects of the active (main) scene named `name`, not being destroyed.
  int LiveRoots(const std::string& name) const {
    int n = 0;
    for (const eng::SceneObject* o : world->activeScene()->roots()) {
      if (o->name() == name && !o->destroyed()) ++n;
    }
    return n;
  }
  static std::string StateOf(const eng::Animator& a) {
    const eng::AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    for (const char* name : {"Idle", "Walk", "Jump", "Land", "Attack", "Hit"}) {
      if (info.IsName(name)) return name;
    }
    return "?";
  }

  MainScene main;
  int wins = 0;
  int losses = 0;
  eng::AnimatorController* enemyMachine = nullptr;
  eng::AnimatorController* cameraMachine = nullptr;
  eng::Mesh* pimpleMesh = nullptr;
  std::vector<std::unique_ptr<eng::ObjectTemplate>> templates;
  eng::ObjectTemplate* coinTemplate = nullptr;
  eng::ObjectTemplate* burstTemplate = nullptr;
  eng::ObjectTemplate* deathTemplate = nullptr;
  eng::Scene* level = nullptr;
  std::deque<Stage> stages;

  // The rig, in the main scene at the origin facing +z.
  eng::SceneObject* rig = nullptr;
  Player* player = nullptr;
  eng::CapsuleCollider* capsule = nullptr;
  CameraAnimationController* camera = nullptr;
  eng::Animator* cameraAnimator = nullptr;

 private:
  // A triangle with `shapes` blend shapes, kept by the world's asset database.
  eng::Mesh* MakeMesh(const char* path, int shapes) {
    auto mesh = std::make_unique<eng::Mesh>();
    const eng::Vec3 vertices[] = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
    const eng::Vec3 pushed[] = {{0.f, 0.f, 0.2f}, {0.f, 0.f, 0.2f}, {0.f, 0.f, 0.2f}};
    mesh->SetVertices(vertices);
    for (int i = 0; i < shapes; ++i) mesh->AddBlendShape("Shape " + std::to_string(i), pushed);
    return dynamic_cast<eng::Mesh*>(world->assets().Add(path, std::move(mesh)));
  }

  void BuildRig() {
    rig = &world->CreateObject("Rig");
    capsule = &rig->AddComponent<eng::CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 2.f;
    eng::SceneObject& cam = world->CreateObject("Camera", rig);
    cameraAnimator = &cam.AddComponent<eng::Animator>();
    cameraAnimator->controller = cameraMachine;
    camera = &cam.AddComponent<CameraAnimationController>();
    player = &rig->AddComponent<Player>();
    player->_cameraAnimationController = camera;
  }
};

}  // namespace battle_test
