// The world: loaded scenes, the frame loop, time, routines and platform services.
//
// One world runs at a time; `World::Current()` is it (the game's static accessors, such
// as scene singletons and the save system's entry, reach the scenes through it, and the
// event hub keeps its lists in its `state()`). Tests make a fresh world per test.
//
// The order of a frame, `Frame(dt)`, is the contract every component relies on:
//   1. Input: the raw events the frontend fed since the last frame become this frame's
//      state (`input()`), and the UI event system delivers the pointer down, up, drag
//      and click events they cause (`eventSystem()`).
//   2. Before-first-frame hooks of components that have not had theirs (created since the
//      last frame: a scene that finished loading, a template copy made late last frame).
//   3. Fixed physics steps of 0.02 s, as many as the accumulated game time asks for, at
//      most `kMaxPhysicsSteps` (the rest of a long hitch is dropped, so it cannot spiral).
//      Each step: every active component's OnPhysicsStep, then contact detection with
//      its trigger-enter and collision-begin hooks. Inside a step `deltaTime()` reads
//      the step's 0.02 s.
//   4. Before-first-frame hooks of components created during the steps, then every
//      active component's OnFrame, in registration order.
//   5. Stepped routines whose wait is over resume, in start order.
//   6. Tweens advance, in the order they were made (tween.h).
//   7. Animation state machines advance and fire their clip events (animator.h), legacy
//      clip players advance (legacy_animation.h), then particle systems simulate
//      (particles.h).
//   8. The frontend renders (outside this call).
//   9. End of frame: destroyed objects and components are removed (OnDisable, then
//      OnDestroy, then the memory goes and references read null). Then scene loads and
//      unloads requested so far take effect (scene_manager.h). Then services tick (the
//      preference store's own write schedule). Last, the mixer renders the frame's sound
//      (audio/mixer.h): every sound started in this frame starts in this frame's samples.
//
// Hooks and routines may create and destroy objects at any point: creation takes effect
// at once (created hooks run inside the call); destruction waits for step 9.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animator.h"
#include "engine/assets.h"
#include "engine/audio/mixer.h"
#include "engine/component.h"
#include "engine/input.h"
#include "engine/instance_batch.h"
#include "engine/legacy_animation.h"
#include "engine/math.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/routine_runner.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/template_pool.h"
#include "engine/tween.h"
#include "engine/ui/event_system.h"
#include "engine/world_state.h"

namespace eng {

class PreferenceStore;
struct CopyScratch;
class AnalyticsService;
class SocialService;
class LogWindow;
class Haptics;

// Platform services the game reaches through the world. Null members are replaced by
// in-memory stand-ins that the world owns.
struct Services {
  PreferenceStore* prefs = nullptr;
  AnalyticsService* analytics = nullptr;
  SocialService* social = nullptr;
  LogWindow* logWindow = nullptr;
  AssetDatabase* assets = nullptr;  // default: the shipped assets folder
  Haptics* haptics = nullptr;       // default: counts and logs taps (haptics.h)
};

class World {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;
  static constexpr int kMaxPhysicsSteps = 8;

  explicit World(Services services = {});
  // Every live component runs OnDisable / OnDestroy (so do objects those hooks make), then
  // everything is freed.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World* Current();

  // ---- Scenes -----------------------------------------------------------------------
  // A new, dormant scene in the list of loaded scenes (load order). Build it, then
  // activate it. The first scene made becomes the active scene.
  Scene& CreateScene(std::string name);
  // Runs the created hooks of every object of the scene as one batch: components sorted
  // by creation order, then in the order they were added, object by object in creation
  // order. Components of inactive objects are created when their object first activates.
  void ActivateScene(Scene& scene);
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  Scene* activeScene() const { return activeScene_; }
  void SetActiveScene(Scene& scene) { activeScene_ = &scene; }
  // Removes a loaded scene now, also from inside a hook: every object that does not survive
  // scene loads is destroyed (hooks run), survivors move to the first remaining scene, which
  // becomes the active scene first if this one was (objects made by those hooks land there).
  void RemoveScene(Scene& scene);

  // A dormant scene that never goes live: the home of object templates made in code.
  Scene& CreateTemplateScene(std::string name);

  // A live object in the active scene (or under `parent`, in the parent's scene).
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);

  // Copies `original` (a template or a live object) with its children and components.
  // Designer fields are copied, references into the copied tree point to the copy, and
  // every created and enabled hook has run before this returns. Copies of templates reuse
  // the objects of destroyed copies (template_pool.h); they behave as fresh ones. The copy goes
  // under `parent` (which may lie inside the original's own tree) with the original's local
  // placement, or to the root of the active scene. The second form places the copy at a
  // world position and rotation before its hooks run.
  SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);
  SceneObject& Instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                           Transform* parent = nullptr);

  // Marks for removal at the end of the frame (children included, and whatever the hooks
  // of the dying objects put under them).
  void Destroy(SceneObject& object);
  void Destroy(Component& component);

  // ---- Lookups ----------------------------------------------------------------------
  // The first component of type T on an active object of the loaded scenes, or null.
  template <class T>
  T* FindFirst() const {
    for (Component* c : components_) {
      if (!c || c->destroyPending_ || !c->sceneObject().activeInHierarchy()) continue;
      if (T* t = ComponentCast<T>(c)) return t;
    }
    return nullptr;
  }
  // The first active object with `tag`, or null.
  SceneObject* FindWithTag(std::string_view tag) const;

  // ---- Frame ------------------------------------------------------------------------
  void Frame(float dt);
  // The game quits: every component's OnQuit, then the services persist what they hold.
  void Quit();

  float deltaTime() const { return deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double time() const { return clock_.time; }
  uint64_t frameCount() const { return clock_.frame; }
  // Unique to this world in the process (a later world at the same address has another):
  // with frameCount it names one frame of one run, for caches that last a frame.
  uint64_t serial() const { return serial_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale; }
  // Recorded for the frontends, which pace their loop by it; -1 means "as fast as vsync".
  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  bool inPhysicsStep() const { return inPhysicsStep_; }

  RoutineRunner& Routines() { return routines_; }
  SceneManager& sceneManager() { return sceneManager_; }
  TweenSystem& tweens() { return tweens_; }
  Physics& physics() { return physics_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  ui::EventSystem& eventSystem() { return eventSystem_; }
  AnimatorSystem& animators() { return animators_; }
  // Copies of a mesh kept outside the scene objects, drawn after each frame (instance_batch.h).
  InstanceBatches& instanceBatches() { return instanceBatches_; }
  const InstanceBatches& instanceBatches() const { return instanceBatches_; }
  // The game's sound: voices, the per-frame mix and the ring the platform drains.
  Mixer& audio() { return mixer_; }
  AssetDatabase& assets() const { return *services_.assets; }
  const TemplatePool& templatePool() const { return pool_; }

  // The sky box of the environment in force: that of the active scene.
  const Material* skyBox() const { return activeScene_ ? activeScene_->skyBox() : nullptr; }
  // Adds a scene built elsewhere (the scene loader) to the loaded scenes, dormant.
  Scene& AddScene(std::unique_ptr<Scene> scene);

  // ---- Services ---------------------------------------------------------------------
  PreferenceStore& Prefs() const { return *services_.prefs; }
  AnalyticsService& Analytics() const { return *services_.analytics; }
  SocialService& Social() const { return *services_.social; }
  LogWindow& Logs() const { return *services_.logWindow; }
  Haptics& haptics() const { return *services_.haptics; }

  // ---- Game state -------------------------------------------------------------------
  // What the game keeps for as long as this world lives (world_state.h): the event hub's
  // lists and the scene singletons' instances.
  WorldState& state() { return state_; }
  const WorldState& state() const { return state_; }

 private:
  friend class SceneObject;
  friend class Component;

  // Lifecycle plumbing used by SceneObject and Component.
  void Register(Component& c);
  void Unregister(Component& c);
  void Create(Component& c);
  void Enable(Component& c);
  void Disable(Component& c);
  void MakeLive(const std::vector<SceneObject*>& objects);
  Scene& DefaultScene();
  SceneObject& InstantiateImpl(const SceneObject& original, Transform* parent, const Vec3* position,
                               const Quat* rotation);
  SceneObject& CloneTree(const SceneObject& original, Scene& scene, SceneObject* parent,
                         int32_t parentIndex, struct CopyScratch& scratch);
  SceneObject& ResetCopy(PooledCopy& copy, const SceneObject& original, Scene& scene,
                         CopyScratch& scratch);
  void ReleaseTree(SceneObject& object);
  void Hold(SceneObject& member);
  void QueueFirstFrame(Component& c);
  void RunFirstFrameHooks();
  void RunPhysicsStep();
  void ProcessDestroyQueue();
  // Flags a component as destroyed, which ends its part in contacts right away.
  static void MarkDestroyPending(Component& c);
  void DestroyNow(SceneObject& object);
  void DestroyComponentNow(Component& c);
  void CompactComponents();

  // Working lists of the copy, activation and destruction passes, kept between calls so
  // that a warm frame does not allocate. Hooks may nest these passes: each nesting level
  // has its own.
  template <class T>
  struct ScratchStack {
    std::vector<std::unique_ptr<T>> levels;
    size_t depth = 0;
    T& Push() {
      if (depth == levels.size()) levels.push_back(std::make_unique<T>());
      return *levels[depth++];
    }
    void Pop() { --depth; }
  };
  struct LiveItem {
    Component* c;
    int order;
    uint32_t seq;  // position in the batch: ties keep it, without a stable sort's buffer
  };
  ScratchStack<CopyScratch> copyScratch_;
  ScratchStack<std::vector<LiveItem>> liveScratch_;
  ScratchStack<std::vector<SceneObject*>> subtreeScratch_;
  std::vector<Transform*> destroyStack_;
  std::vector<SceneObject*> releaseScratch_;

  Services services_;
  // Before the scenes and services, so it goes last: hooks that run while the world is torn down
  // still find the hub's lists, and connections held by components leave them first.
  WorldState state_;
  std::unique_ptr<PreferenceStore> ownedPrefs_;
  std::unique_ptr<AnalyticsService> ownedAnalytics_;
  std::unique_ptr<SocialService> ownedSocial_;
  std::unique_ptr<LogWindow> ownedLogWindow_;
  std::unique_ptr<AssetDatabase> ownedAssets_;
  std::unique_ptr<Haptics> ownedHaptics_;

  // Before the scenes: colliders leave it while the scenes are torn down.
  Physics physics_;
  InstanceBatches instanceBatches_;  // before the scenes too: their owners leave them
  TemplatePool pool_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<std::unique_ptr<Scene>> templateScenes_;
  Scene* activeScene_ = nullptr;

  std::vector<Component*> components_;  // registration order; null where removed
  // The registered components whose types override OnFrame / OnPhysicsStep, in registration
  // order (the frame's calling order); null where removed. Most components (colliders,
  // renderers, a battle's bubbles) have neither, and the frame never visits them.
  std::vector<Component*> frameHooks_;
  std::vector<Component*> stepHooks_;
  size_t componentHoles_ = 0;  // null slots in components_ since it last closed up
  std::vector<Ref<Component>> firstFrameQueue_;
  std::vector<Ref<SceneObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;

  FrameClock clock_;
  uint64_t serial_;
  RoutineRunner routines_{clock_};
  SceneManager sceneManager_{*this};
  TweenSystem tweens_;
  AnimatorSystem animators_;
  LegacyAnimationSystem legacyAnimations_;
  ParticleSystems particles_;
  Input input_;
  ui::EventSystem eventSystem_;
  Mixer mixer_;
  float deltaTime_ = 0.f;
  float unscaledDeltaTime_ = 0.f;
  float timeScale_ = 1.f;
  float physicsAccumulator_ = 0.f;
  int targetFrameRate_ = -1;
  bool inPhysicsStep_ = false;
};

}  // namespace eng
