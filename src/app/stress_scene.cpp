#include "app/stress_scene.h"

#include <algorithm>
#include <string>

#include "app/main_scene.h"
#include "battle/coin_move.h"
#include "battle/enemy_pop_it.h"
#include "battle/pimple.h"
#include "core/event_aggregator.h"
#include "core/game_events.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/scene_loader.h"
#include "runner/level_path.h"
#include "runner/player.h"

namespace {

constexpr int kPimpleLayer = 8;
constexpr float kRoadLength = 400.f;  // at scale 1; k times as long at scale k
constexpr float kPickRange = 300.f;

// A looping road of `length` and nothing that stops the rig: the battle is the load, not
// the story.
std::string LevelText(float length) {
  return R"({
  "name": "Stress Level",
  "objects": [
    {"name": "LevelScript", "components": [{"type": "LevelScript"}]},
    {"name": "Path", "components": [
      {"type": "BezierPath", "fields": {"points": [[0, 0, 0], [0, 0, )" +
         std::to_string(static_cast<int>(length)) + R"(]]}},
      {"type": "LevelPath", "fields": {"startDistance": 0, "end": 0}}]},
    {"name": "Stage"},
    {"name": "Props"}
  ]
})";
}

const char* const kEnemyFiles[] = {
    "templates/enemy_circle.json",
    "templates/enemy_heart.json",
    "templates/enemy_square.json",
    "templates/enemy_star.json",
};

// Steps its object every frame, for as long as it lives: the routines that resume in every
// routine pass.
class StressStepper : public eng::Component {
  BR_COMPONENT(StressStepper)

 protected:
  void OnFirstFrame() override { StartRoutine(Spin()); }

 private:
  eng::Routine Spin() {
    for (;;) {
      transform().Rotate({0.f, 90.f * world().deltaTime(), 0.f});
      co_await eng::NextFrame{};
    }
  }
};

eng::SceneObject* ModelOf(eng::SceneObject& enemyRoot) {
  eng::Transform* model = enemyRoot.transform().Find("Model");
  return model ? &model->sceneObject() : nullptr;
}

}  // namespace

StressScene::StressScene() = default;
StressScene::~StressScene() = default;

bool StressScene::MakeEnemyTemplates(eng::World& world) {
  std::vector<eng::LoadError> errors;
  templates_ = &world.CreateTemplateScene("Stress Templates");
  // A holder in the template scene: copies made under it stay dormant, as templates are.
  eng::SceneObject& holder = templates_->CreateObject("Holder");
  for (const char* file : kEnemyFiles) {
    eng::ObjectTemplate* shipped = world.assets().LoadTemplate(file, world, errors);
    if (!shipped) {
      eng::log::Error("Stress scene: " + eng::FormatErrors(errors));
      return false;
    }
    eng::SceneObject& copy = world.Instantiate(shipped->root(), &holder.transform());
    copy.transform().SetParent(nullptr, /*keepWorld=*/false);
    eng::SceneObject* model = ModelOf(copy);
    if (!model) {
      eng::log::Error(std::string("Stress scene: no Model in ") + file);
      return false;
    }
    std::vector<eng::SceneObject*> pimples;
    for (eng::Transform* child : model->transform().children()) {
      if (child->sceneObject().GetComponent<Pimple>()) pimples.push_back(&child->sceneObject());
    }
    if (pimples.empty()) {
      eng::log::Error(std::string("Stress scene: no pimples in ") + file);
      return false;
    }
    // The rest on the back of the body, on a grid like the front's.
    for (int i = static_cast<int>(pimples.size()); i < kPimplesPerEnemy; ++i) {
      eng::SceneObject& extra = world.Instantiate(*pimples.front(), &model->transform());
      const int slot = i - static_cast<int>(pimples.size());
      extra.SetName("Pimple " + std::to_string(i + 1));
      extra.transform().SetLocalPosition({-0.9f + 0.45f * static_cast<float>(slot % 5),
                                          0.3f + 0.45f * static_cast<float>(slot / 5), -0.3f});
    }
    enemyTemplates_.push_back(&copy);
  }
  eng::ObjectTemplate* coin = world.assets().LoadTemplate("templates/coin.json", world, errors);
  if (!coin) {
    eng::log::Error("Stress scene: " + eng::FormatErrors(errors));
    return false;
  }
  coinTemplate_ = &coin->root();
  return true;
}

bool StressScene::Build(eng::World& world, const StressOptions& options) {
  world_ = &world;
  options_ = options;
  options_.scale = std::max(1, options.scale);
  eng::Random::InitState(1234);

  const MainScene main = LoadMainScene(world);
  if (!main.scene || !main.game) return false;
  // The build list's first level loads by itself; the stress level takes its place.
  eng::Scene* shipped = nullptr;
  for (int i = 0; i < 240 && !shipped; ++i) {
    world.Frame(1.f / 60.f);
    for (const auto& scene : world.scenes()) {
      if (scene.get() != main.scene && scene->live()) shipped = scene.get();
    }
  }
  if (!shipped) {
    eng::log::Error("Stress scene: the first level never loaded");
    return false;
  }
  if (!MakeEnemyTemplates(world)) return false;

  // More load is more of the same battle: a longer road, as crowded as at scale 1.
  const int scale = options_.scale;
  const float roadLength = kRoadLength * static_cast<float>(scale);
  std::vector<eng::LoadError> errors;
  std::unique_ptr<eng::Scene> loaded =
      eng::LoadSceneText(LevelText(roadLength), "stress level", world, world.assets(), errors);
  if (!loaded) {
    eng::log::Error("Stress scene: " + eng::FormatErrors(errors));
    return false;
  }
  world.RemoveScene(*shipped);
  level_ = &world.AddScene(std::move(loaded));
  world.ActivateScene(*level_);
  stage_ = &level_->Find("Stage")->transform();
  eng::Transform& propsRoot = level_->Find("Props")->transform();

  // Enemies in rows on both sides of the road, facing along it.
  enemies_.resize(static_cast<size_t>(kEnemies * scale));
  for (size_t i = 0; i < enemies_.size(); ++i) {
    EnemySlot& slot = enemies_[i];
    const float side = (i % 2 == 0) ? -1.f : 1.f;
    const float lane = static_cast<float>((i / 2) % 4);
    const float along = 20.f + static_cast<float>(i / 8) * (roadLength - 40.f) /
                                   static_cast<float>(enemies_.size() / 8 + 1);
    slot.position = {side * (4.f + 3.f * lane), 0.f, along};
    slot.kind = static_cast<int>(i % enemyTemplates_.size());
    SpawnEnemy(slot);
  }

  props_.resize(static_cast<size_t>(kTweens * scale));
  for (size_t i = 0; i < props_.size(); ++i) {
    Prop& p = props_[i];
    eng::SceneObject& o =
        level_->CreateObject("Prop " + std::to_string(i), &propsRoot.sceneObject());
    p.home = {eng::Random::Range(-30.f, 30.f), eng::Random::Range(0.f, 6.f),
              eng::Random::Range(0.f, roadLength)};
    o.transform().SetPosition(p.home);
    if (i < static_cast<size_t>(kSteppingProps * scale)) o.AddComponent<StressStepper>();
    p.object = &o;
    StartTween(p);
  }

  coins_.resize(static_cast<size_t>(kCoins * scale));
  for (auto& c : coins_) SpawnCoin(c);
  ReserveSpareCopies();

  Player* player = Player::Instance();
  const LevelPath* road = nullptr;
  for (const auto& o : level_->objects()) {
    if (!road) road = o->GetComponent<LevelPath>();
  }
  if (!player || !road || !eng::Camera::main()) {
    eng::log::Error("Stress scene: no rig, road or main camera");
    return false;
  }
  player->BindToLevel(road);
  // First-frame hooks of everything made above, so that Step measures steady frames.
  for (int i = 0; i < 3; ++i) Step(1.f / 60.f);
  return true;
}

void StressScene::ReserveSpareCopies() {
  // Copies made far below the road and destroyed at once: they go to the pool at the end of
  // the next frame, before anything sees them. A template is reserved once, however many
  // enemy kinds share it.
  std::vector<const eng::SceneObject*> done;
  const auto reserve = [&](const eng::ObjectTemplate* t, int perScale) {
    if (!t || std::find(done.begin(), done.end(), &t->root()) != done.end()) return;
    done.push_back(&t->root());
    if (CoinFlights::Packable(t->root())) {  // coins fly packed: room in the arrays instead
      CoinFlights::Of(*world_).Reserve(t->root(), static_cast<size_t>(perScale * options_.scale));
      return;
    }
    for (int i = 0; i < perScale * options_.scale; ++i) {
      world_->Destroy(
          world_->Instantiate(t->root(), eng::Vec3{0.f, -1000.f, 0.f}, eng::kQuatIdentity));
    }
  };
  for (eng::SceneObject* root : enemyTemplates_) {
    eng::SceneObject* model = ModelOf(*root);
    const EnemyPopIt* enemy = model ? model->GetComponent<EnemyPopIt>() : nullptr;
    if (!enemy) continue;
    reserve(enemy->PimpleButton(), kSpareCoins);
    reserve(enemy->ParticleForPimple(), kSpareBursts);
    reserve(enemy->_deathPopit.get(), kSpareDeaths);
  }
  // Enemies come back from the pool, and their colliders need room in physics' lists: with
  // the coins flying packed those lists no longer start far above a battle's own peak.
  for (eng::SceneObject* root : enemyTemplates_) {
    for (int i = 0; i < kSpareEnemies * options_.scale; ++i) {
      world_->Destroy(world_->Instantiate(*root, eng::Vec3{0.f, -1000.f, 0.f}, eng::kQuatIdentity));
    }
  }
}

void StressScene::SpawnEnemy(EnemySlot& slot) {
  eng::World& w = *world_;
  eng::SceneObject& copy = w.Instantiate(*enemyTemplates_[static_cast<size_t>(slot.kind)],
                                         slot.position, eng::kQuatIdentity, stage_);
  slot.root = &copy;
  if (eng::SceneObject* model = ModelOf(copy)) {
    if (EnemyPopIt* enemy = model->GetComponent<EnemyPopIt>()) enemy->JumpToBattle();
  }
}

void StressScene::SpawnCoin(CoinFlights::Handle& slot) {
  // Far enough out that a coin flies for about half a second before it reaches the counter.
  const eng::Vec3 at = eng::Random::onUnitSphere() * eng::Random::Range(60.f, 120.f);
  Player* player = Player::Instance();
  const eng::Vec3 center = player ? player->transform().position() : eng::Vec3{0.f};
  slot = CoinFlights::Spawn(*world_, *coinTemplate_, center + at, eng::kQuatIdentity);
}

void StressScene::StartTween(Prop& prop) {
  eng::SceneObject* o = prop.object.get();
  if (!o) return;
  const eng::Vec3 to = prop.home + eng::Random::onUnitSphere() * 2.f;
  prop.tween = world_->tweens().Move(o->transform(), to, eng::Random::Range(0.5f, 1.5f),
                                     eng::Space::World, {.ease = eng::Ease::InOutSine});
}

void StressScene::Pick() {
  // The next enemy with pimples left, from where the last pick stopped. The ray comes from
  // just outside the side of the body the pimple sits on (front or back), as a finger would
  // see it from there; the rig's camera sees only one side. A neighbour can still take the
  // ray, so a few of the enemy's pimples are aimed at before the driver moves on.
  constexpr size_t kAimsPerEnemy = 4;
  constexpr float kAimDistance = 4.f;
  if (enemies_.empty()) return;
  for (size_t tries = 0; tries < enemies_.size(); ++tries) {
    EnemySlot& slot = enemies_[pickCursor_ % enemies_.size()];
    eng::SceneObject* root = slot.root.get();
    eng::SceneObject* model = root && !root->destroyed() ? ModelOf(*root) : nullptr;
    EnemyPopIt* enemy = model ? model->GetComponent<EnemyPopIt>() : nullptr;
    const auto* pimples = enemy ? &enemy->Pimples() : nullptr;
    const size_t count = pimples ? pimples->size() : 0;
    for (size_t a = 0; a < std::min(count, kAimsPerEnemy); ++a) {
      Pimple* aim = (*pimples)[(aimCursor_ + a) % count].get();
      if (!aim) continue;
      const eng::Transform& t = aim->transform();
      const eng::Transform* body = t.parent();
      const float side = t.localPosition().z < 0.f ? -1.f : 1.f;
      const eng::Vec3 out = body ? body->TransformDirection({0.f, 0.f, side}) : eng::kVec3Up;
      const eng::Vec3 from = t.position() + out * kAimDistance;
      const eng::Ray ray(from, t.position() - from);
      eng::RaycastHit hit;
      world_->physics().SyncQueries(1u << kPimpleLayer);
      if (!world_->physics().Raycast(ray, hit, kPickRange, 1u << kPimpleLayer)) continue;
      Pimple* pimple = hit.transform->sceneObject().GetComponent<Pimple>();
      if (!pimple || !pimple->IsActive()) continue;
      aimCursor_ += a;
      // The ray may have found another enemy's pimple: that enemy is the one popped.
      const EnemyPopIt* owner = pimple->ListedBy();
      const bool last = owner && owner->Pimples().size() == 1;
      EventAggregator::Post(pimple, GameEvents::PimpleTouchedEvent{});
      ++pops_;
      if (last) ++deaths_;
      return;
    }
    ++pickCursor_;
  }
}

void StressScene::Step(float dt) {
  ++frame_;
  const CoinFlights* flights = CoinFlights::Find(*world_);
  for (auto& c : coins_) {
    if (!flights || !flights->Flying(c)) SpawnCoin(c);
  }
  for (Prop& p : props_) {
    if (!p.tween.Running()) StartTween(p);
  }
  if (options_.respawnEnemies) {
    for (EnemySlot& slot : enemies_) {
      if (!slot.root) SpawnEnemy(slot);
    }
  }
  const int picks = options_.popEveryFrames > 0
                        ? (frame_ % static_cast<uint64_t>(options_.popEveryFrames) == 0 ? 1 : 0)
                        : 0;
  for (int k = 0; k < picks * options_.scale; ++k) Pick();
  world_->Frame(dt);
}

int StressScene::EnemiesAlive() const {
  int n = 0;
  for (const EnemySlot& slot : enemies_) n += slot.root && !slot.root->destroyed() ? 1 : 0;
  return n;
}

int StressScene::CoinsInFlight() const {
  // Coins of plain templates fly packed; any other coin is an object of its own.
  const CoinFlights* flights = CoinFlights::Find(*world_);
  int n = flights ? static_cast<int>(flights->InFlight()) : 0;
  for (const auto& scene : world_->scenes()) {
    for (const auto& o : scene->objects()) {
      const CoinMove* coin = o->destroyed() ? nullptr : o->GetComponent<CoinMove>();
      if (coin && !coin->handedOver() && o->activeInHierarchy()) ++n;
    }
  }
  return n;
}
