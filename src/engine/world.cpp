#include "engine/world.h"

#include <algorithm>
#include <cmath>

#include "engine/analytics.h"
#include "engine/haptics.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace eng {
namespace {
World* g_current = nullptr;
}

World* World::Current() {
  return g_current;
}

namespace {
uint64_t g_worldSerial = 0;
}

World::World(Services services) : services_(services), serial_(++g_worldSerial) {
  if (!services_.prefs) {
    ownedPrefs_ = std::make_unique<MemoryPreferenceStore>();
    services_.prefs = ownedPrefs_.get();
  }
  if (!services_.analytics) {
    ownedAnalytics_ = std::make_unique<JsonLinesAnalytics>("");
    services_.analytics = ownedAnalytics_.get();
  }
  if (!services_.social) {
    ownedSocial_ = std::make_unique<LocalSocial>();
    services_.social = ownedSocial_.get();
  }
  if (!services_.logWindow) {
    ownedLogWindow_ = std::make_unique<LogWindow>();
    services_.logWindow = ownedLogWindow_.get();
  }
  if (!services_.assets) {
    ownedAssets_ = std::make_unique<AssetDatabase>(AssetDatabase::DefaultRoot());
    services_.assets = ownedAssets_.get();
  }
  if (!services_.haptics) {
    ownedHaptics_ = std::make_unique<CountingHaptics>();
    services_.haptics = ownedHaptics_.get();
  }
  if (g_current) log::Warning("A second world was made while another one runs");
  g_current = this;
}

World::~World() {
  // Every live component is disabled and destroyed with its hooks, so that subscribers of
  // lists that outlive them (the event hub's, engine events of other objects) leave them
  // before the memory goes.
  // Hooks may make objects while others go (an effect spawned from OnDestroy): those go in
  // a further round, so that every object that ran OnEnable also runs OnDisable.
  for (int round = 0; round < 8; ++round) {
    bool any = false;
    for (size_t i = 0; i < scenes_.size(); ++i) {
      // A copy: roots of a scene that never went live are removed at once, during the walk.
      const std::vector<SceneObject*> roots = scenes_[i]->roots();
      for (SceneObject* root : roots) {
        if (root->destroyPending_) continue;
        Destroy(*root);
        any = true;
      }
    }
    if (!any && destroyObjects_.empty() && destroyComponents_.empty()) break;
    ProcessDestroyQueue();
  }
  routines_.Clear();
  scenes_.clear();
  templateScenes_.clear();
  if (g_current == this) g_current = nullptr;
}

// ---- Scenes -----------------------------------------------------------------------------

Scene& World::CreateScene(std::string name) {
  scenes_.push_back(std::make_unique<Scene>(std::move(name), this));
  Scene& scene = *scenes_.back();
  if (!activeScene_) activeScene_ = &scene;
  return scene;
}

Scene& World::DefaultScene() {
  // Objects made before any scene exists go to a live one, as the header promises.
  Scene& scene = CreateScene("Untitled");
  ActivateScene(scene);
  return scene;
}

Scene& World::AddScene(std::unique_ptr<Scene> scene) {
  scenes_.push_back(std::move(scene));
  Scene& added = *scenes_.back();
  if (!activeScene_) activeScene_ = &added;
  return added;
}

Scene& World::CreateTemplateScene(std::string name) {
  templateScenes_.push_back(std::make_unique<Scene>(std::move(name), this));
  return *templateScenes_.back();
}

void World::ActivateScene(Scene& scene) {
  if (scene.live_) return;
  scene.live_ = true;
  std::vector<SceneObject*> objects;
  objects.reserve(scene.objects().size());
  for (const auto& o : scene.objects()) objects.push_back(o.get());
  MakeLive(objects);
}

void World::RemoveScene(Scene& scene) {
  auto it = std::find_if(scenes_.begin(), scenes_.end(),
                         [&](const auto& s) { return s.get() == &scene; });
  if (it == scenes_.end()) return;

  // Survivors move to the first other loaded scene, keeping their placement.
  Scene* home = nullptr;
  for (auto& s : scenes_) {
    if (s.get() != &scene) {
      home = s.get();
      break;
    }
  }
  // Switched first, so that objects made by the hooks below land in a scene that stays.
  if (activeScene_ == &scene) activeScene_ = home;
  const std::vector<SceneObject*> roots = scene.roots();
  for (SceneObject* root : roots) {
    if (root->survivesSceneLoads_ && home) {
      scene.MoveSubtree(root, *home);
    } else if (!root->destroyPending_) {
      Destroy(*root);
    }
  }
  ProcessDestroyQueue();
  if (activeScene_ == &scene) activeScene_ = home;
  scenes_.erase(std::find_if(scenes_.begin(), scenes_.end(),
                             [&](const auto& s) { return s.get() == &scene; }));
}

SceneObject& World::CreateObject(std::string name, SceneObject* parent) {
  Scene* scene = parent ? parent->scene() : activeScene_;
  if (!scene) scene = &DefaultScene();
  return scene->CreateObject(std::move(name), parent);
}

// ---- Template copies --------------------------------------------------------------------

struct CopyScratch {
  RefRemap remap;
  std::vector<SceneObject*> made;
  std::vector<int32_t> parents;  // of each made object: the index of its parent in `made`
  std::vector<std::pair<const Component*, Component*>> pairs;
};

SceneObject& World::CloneTree(const SceneObject& original, Scene& scene, SceneObject* parent,
                              int32_t parentIndex, CopyScratch& scratch) {
  SceneObject& copy = scene.CreateObject(original.name(), parent, /*dormant=*/true);
  const int32_t index = static_cast<int32_t>(scratch.made.size());
  scratch.made.push_back(&copy);
  scratch.parents.push_back(parentIndex);
  scratch.remap.Add(&original, &copy);
  copy.SetTag(original.tag());
  copy.SetLayer(original.layer());
  copy.SetSurvivesSceneLoads(false);
  copy.transform().SetLocalPosition(original.transform().localPosition());
  copy.transform().SetLocalRotation(original.transform().localRotation());
  copy.transform().SetLocalScale(original.transform().localScale());
  copy.SetActive(original.activeSelf());
  for (const auto& c : original.components()) {
    const ComponentType& type = c->type();
    if (!type.create) {
      log::Error(std::string("Cannot copy component ") + type.name + " of '" + original.name() +
                 "': the type cannot be made on its own");
      continue;
    }
    std::unique_ptr<Component> cc(type.create());
    for (const FieldInfo& f : type.fields) f.copy(*c, *cc);
    cc->SetEnabled(c->enabled());
    Component& added = copy.AddComponent(std::move(cc));
    scratch.remap.Add(c.get(), &added);
    scratch.pairs.emplace_back(c.get(), &added);
  }
  for (const Transform* child : original.transform().children()) {
    CloneTree(child->sceneObject(), scene, &copy, index, scratch);
  }
  return copy;
}

SceneObject& World::ResetCopy(PooledCopy& copy, const SceneObject& original, Scene& scene,
                              CopyScratch& scratch) {
  // The same walk as CloneTree (depth first, parents first), over the held objects.
  struct Walker {
    PooledCopy& copy;
    Scene& scene;
    CopyScratch& scratch;
    size_t next = 0;
    void Visit(const SceneObject& original) {
      PooledCopy::Member& m = copy.members[next++];
      SceneObject& o = *m.object;
      o.name_ = original.name_;
      o.tag_ = original.tag_;
      o.layer_ = original.layer_;
      o.survivesSceneLoads_ = false;
      o.live_ = false;
      o.destroyPending_ = false;
      o.activeSelf_ = original.activeSelf_;
      Transform& t = o.transform_;
      t.children_.clear();
      t.parent_ = nullptr;
      t.SetLocalPosition(original.transform_.localPosition());
      t.SetLocalRotation(original.transform_.localRotation());
      t.SetLocalScale(original.transform_.localScale());
      bool parentActive = true;
      if (m.parent >= 0) {
        SceneObject& p = *copy.members[static_cast<size_t>(m.parent)].object;
        t.parent_ = &p.transform_;
        t.MarkStale();
        p.transform_.children_.push_back(&t);
        parentActive = p.activeInHierarchy_;
      }
      o.activeInHierarchy_ = parentActive && o.activeSelf_;
      scene.Adopt(std::move(m.held));
      if (m.parent < 0) scene.AddRoot(&o);
      o.live_ = false;
      scratch.made.push_back(&o);
      scratch.remap.Add(&original, &o);
      const auto& components = original.components();
      for (size_t k = 0; k < components.size(); ++k) {
        const Component& from = *components[k];
        const ComponentType& type = *m.types[k];
        Component* c = type.constructAt(m.storage[k]);
        for (const FieldInfo& f : type.fields) f.copy(from, *c);
        c->SetEnabled(from.enabled());
        o.Attach(std::unique_ptr<Component>(c), type.creationOrder);
        scratch.remap.Add(&from, c);
        scratch.pairs.emplace_back(&from, c);
      }
      m.types.clear();
      m.storage.clear();
      for (const Transform* child : original.transform_.children()) Visit(child->sceneObject());
    }
  };
  Walker walker{copy, scene, scratch};
  walker.Visit(original);
  copy.heldCount = 0;
  return *copy.members.front().object;
}

SceneObject& World::Instantiate(const SceneObject& original, Transform* parent) {
  return InstantiateImpl(original, parent, nullptr, nullptr);
}

SceneObject& World::Instantiate(const SceneObject& original, const Vec3& position,
                                const Quat& rotation, Transform* parent) {
  return InstantiateImpl(original, parent, &position, &rotation);
}

SceneObject& World::InstantiateImpl(const SceneObject& original, Transform* parent,
                                    const Vec3* position, const Quat* rotation) {
  Scene* scene = parent ? parent->sceneObject().scene() : activeScene_;
  if (!scene) scene = &DefaultScene();
  CopyScratch& scratch = copyScratch_.Push();
  scratch.remap.Clear();
  scratch.made.clear();
  scratch.parents.clear();
  scratch.pairs.clear();
  // Templates are pooled: a destroyed copy's objects are reset rather than made again.
  const bool pooled = !original.live();
  PooledCopy* reused = pooled ? pool_.TakeParked(original) : nullptr;
  SceneObject* made;
  if (reused) {
    made = &ResetCopy(*reused, original, *scene, scratch);
  } else {
    // Built at the root and moved under `parent` afterwards: the parent may lie inside the
    // original's own tree, which must not grow while it is being walked.
    made = &CloneTree(original, *scene, nullptr, -1, scratch);
    if (pooled) reused = &pool_.Record(original, scratch.made, scratch.parents);
  }
  if (reused) {
    for (size_t i = 0; i < reused->members.size(); ++i) {
      reused->members[i].object->pooledCopy_ = reused;
      reused->members[i].object->pooledIndex_ = static_cast<uint32_t>(i);
    }
  }
  SceneObject& root = *made;
  if (parent) root.transform().SetParent(parent, /*keepWorld=*/false);
  for (auto& [from, to] : scratch.pairs) {
    for (const FieldInfo& f : to->type().fields) f.remap(*to, scratch.remap);
  }
  // Placed before the hooks run, so created hooks see the final placement.
  if (position) root.transform().SetPositionAndRotation(*position, *rotation);
  if (scene->live_) MakeLive(scratch.made);
  copyScratch_.Pop();
  return root;
}

// ---- Lifecycle --------------------------------------------------------------------------

void World::MakeLive(const std::vector<SceneObject*>& objects) {
  std::vector<LiveItem>& items = liveScratch_.Push();
  items.clear();
  bool sorted = true;
  for (SceneObject* o : objects) {
    o->live_ = true;
    for (const auto& c : o->components_) {
      if (!items.empty() && items.back().order > c->creationOrder_) sorted = false;
      items.push_back({c.get(), c->creationOrder_, static_cast<uint32_t>(items.size())});
    }
  }
  // Most batches are in order already. Ties keep their batch order through the sequence
  // number: a stable sort would take a buffer from the heap.
  if (!sorted) {
    std::sort(items.begin(), items.end(), [](const LiveItem& a, const LiveItem& b) {
      return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
  }
  for (const LiveItem& item : items) Register(*item.c);
  // By index: a created hook may make a copy, which uses the next level of the scratch.
  for (size_t i = 0; i < items.size(); ++i) {
    Component& c = *items[i].c;
    if (!c.created_ && !c.destroyPending_ && c.object_->activeInHierarchy()) Create(c);
  }
  liveScratch_.Pop();
}

void World::Register(Component& c) {
  if (c.registered_) return;
  c.registered_ = true;
  c.registryIndex_ = components_.size();
  components_.push_back(&c);
  const uint32_t hooks = c.type().hooks;
  c.hooks_ = hooks;
  if (hooks & kFrameHook) {
    c.frameIndex_ = frameHooks_.size();
    frameHooks_.push_back(&c);
  }
  if (hooks & kPhysicsStepHook) {
    c.stepIndex_ = stepHooks_.size();
    stepHooks_.push_back(&c);
  }
}

void World::Unregister(Component& c) {
  // Its slot goes null at once (walks skip it); the lists close up at the end of a frame
  // once the holes are a quarter of them.
  components_[c.registryIndex_] = nullptr;
  // Its own copy of the bits: this may run from its destructor, past its type.
  if (c.hooks_ & kFrameHook) frameHooks_[c.frameIndex_] = nullptr;
  if (c.hooks_ & kPhysicsStepHook) stepHooks_[c.stepIndex_] = nullptr;
  c.registered_ = false;
  ++componentHoles_;
}

void World::Create(Component& c) {
  c.created_ = true;
  c.OnCreate();
  if (c.enabled_ && !c.destroyPending_ && c.object_->activeInHierarchy()) Enable(c);
}

void World::Enable(Component& c) {
  if (c.enableCalled_) return;
  c.enableCalled_ = true;
  c.OnEnable();
  if (!c.started_) QueueFirstFrame(c);
}

void World::Disable(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  c.OnDisable();
}

void World::QueueFirstFrame(Component& c) {
  if (c.startQueued_) return;
  c.startQueued_ = true;
  firstFrameQueue_.emplace_back(&c);
}

void World::RunFirstFrameHooks() {
  // Hooks may create components, which join the queue and are handled in this pass.
  for (size_t i = 0; i < firstFrameQueue_.size(); ++i) {
    Component* c = firstFrameQueue_[i].get();
    if (!c) continue;
    c->startQueued_ = false;
    if (c->started_ || !c->isActiveAndEnabled()) continue;  // queued again when enabled
    c->started_ = true;
    c->OnFirstFrame();
  }
  firstFrameQueue_.clear();
}

void World::MarkDestroyPending(Component& c) {
  c.destroyPending_ = true;
  Physics::DestroyPending(c);  // a collider stops taking part in contacts at once
}

void World::Destroy(SceneObject& object) {
  if (object.destroyPending_) return;
  if (!object.live_) {
    // Dormant objects have no hooks to run and nobody walking them: remove at once.
    DestroyNow(object);
    return;
  }
  std::vector<Transform*>& stack = destroyStack_;
  stack.clear();
  stack.push_back(&object.transform());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    SceneObject& o = t->sceneObject();
    o.destroyPending_ = true;
    for (auto& c : o.components_) MarkDestroyPending(*c);
    for (Transform* child : t->children()) stack.push_back(child);
  }
  destroyObjects_.emplace_back(&object);
}

void World::Destroy(Component& component) {
  if (component.destroyPending_) return;
  MarkDestroyPending(component);
  destroyComponents_.emplace_back(&component);
}

void World::ProcessDestroyQueue() {
  // OnDestroy hooks may destroy more; those are handled in the same pass.
  for (size_t i = 0; i < destroyComponents_.size(); ++i) {
    if (Component* c = destroyComponents_[i].get()) DestroyComponentNow(*c);
  }
  destroyComponents_.clear();
  for (size_t i = 0; i < destroyObjects_.size(); ++i) {
    if (SceneObject* o = destroyObjects_[i].get()) DestroyNow(*o);
    // Components destroyed by those hooks.
    for (size_t j = 0; j < destroyComponents_.size(); ++j) {
      if (Component* c = destroyComponents_[j].get()) DestroyComponentNow(*c);
    }
    destroyComponents_.clear();
  }
  destroyObjects_.clear();
  // The list is compacted only at the end of a frame: this pass also runs from inside hooks
  // (a scene removed by a per-frame hook), while the frame's walk is still indexing it.
}

void World::DestroyComponentNow(Component& c) {
  SceneObject& o = *c.object_;
  if (c.enableCalled_) Disable(c);
  routines_.StopAll(c);
  if (c.created_) c.OnDestroy();
  routines_.StopAll(c);  // OnDestroy may have started one
  if (c.registered_) Unregister(c);
  auto it = std::find_if(o.components_.begin(), o.components_.end(),
                         [&](const auto& p) { return p.get() == &c; });
  if (it != o.components_.end()) o.components_.erase(it);
}

namespace {
// The object and its descendants, parents before children, siblings in order.
void AppendSubtree(SceneObject& object, std::vector<SceneObject*>& out) {
  out.push_back(&object);
  for (Transform* child : object.transform().children()) AppendSubtree(child->sceneObject(), out);
}
void CollectSubtree(SceneObject& object, std::vector<SceneObject*>& out) {
  out.clear();
  AppendSubtree(object, out);
}
}  // namespace

void World::DestroyNow(SceneObject& object) {
  // Hooks run below may remove a scene, which destroys objects in a nested pass.
  std::vector<SceneObject*>& subtree = subtreeScratch_.Push();
  CollectSubtree(object, subtree);
  for (SceneObject* o : subtree) {
    o->destroyPending_ = true;
    for (auto& c : o->components_) MarkDestroyPending(*c);
  }
  // By index: the hooks may add components to these objects (they are never created).
  for (SceneObject* o : subtree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.enableCalled_) Disable(c);
      routines_.StopAll(c);
    }
  }
  for (SceneObject* o : subtree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.created_) c.OnDestroy();
      routines_.StopAll(c);
    }
  }
  // Objects the hooks put under the dying ones (made there or moved there) missed the walk
  // above: they move to the root and are destroyed with hooks of their own, later in this
  // pass, rather than freed with hooks half run.
  for (SceneObject* o : subtree) {
    const std::vector<Transform*>& children = o->transform().children();
    for (size_t i = 0; i < children.size();) {
      SceneObject& child = children[i]->sceneObject();
      if (child.destroyPending_) {
        ++i;
        continue;
      }
      // Marked first, so that leaving a parent that may be inactive runs no enable hooks.
      const bool live = child.live_;
      Destroy(child);  // a dormant one goes at once
      if (live) child.transform_.SetParent(nullptr, true);
    }
  }
  // Whatever is freed below leaves the component list: walk the tree as it is now.
  CollectSubtree(object, subtree);
  for (SceneObject* o : subtree) {
    for (auto& c : o->components_) {
      if (c->registered_) Unregister(*c);
    }
  }
  // Detach and free: children go with their root.
  Scene* scene = object.scene_;
  object.transform_.SetParent(nullptr, false);
  if (scene) {
    scene->RemoveRoot(&object);
    ReleaseTree(object);
  }
  subtreeScratch_.Pop();
}

void World::ReleaseTree(SceneObject& object) {
  // No hook runs here. Children go before their parents, so no object outlives its parent;
  // objects of pooled copies are held for the pool instead of freed.
  std::vector<SceneObject*>& subtree = releaseScratch_;
  const size_t begin = subtree.size();
  AppendSubtree(object, subtree);
  for (size_t i = subtree.size(); i-- > begin;) {
    SceneObject& o = *subtree[i];
    if (o.pooledCopy_) {
      Hold(o);
    } else if (Scene* scene = o.scene_) {
      scene->Take(&o).reset();
    }
  }
  subtree.resize(begin);
}

void World::Hold(SceneObject& o) {
  PooledCopy& copy = *o.pooledCopy_;
  PooledCopy::Member& m = copy.members[o.pooledIndex_];
  // Gone for everyone, as a freed object is: components destroyed, references null.
  for (auto& c : o.components_) {
    const ComponentType& type = c->type();
    m.types.push_back(&type);
    m.storage.push_back(type.destroyKeepStorage(c.release()));
  }
  o.components_.clear();
  o.Reissue();
  o.pooledCopy_ = nullptr;
  o.transform_.children_.clear();
  o.transform_.parent_ = nullptr;
  o.transform_.MarkStale();
  m.held = o.scene_->Take(&o);
  if (++copy.heldCount == copy.members.size()) pool_.Park(copy);
}

void World::CompactComponents() {
  const auto close = [](std::vector<Component*>& list, size_t Component::*index) {
    size_t out = 0;
    for (Component* c : list) {
      if (!c) continue;
      c->*index = out;
      list[out++] = c;
    }
    list.resize(out);
  };
  close(components_, &Component::registryIndex_);
  close(frameHooks_, &Component::frameIndex_);
  close(stepHooks_, &Component::stepIndex_);
  componentHoles_ = 0;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
  for (const auto& scene : scenes_) {
    if (SceneObject* o = scene->FirstWithTag(tag)) return o;
  }
  return nullptr;
}

// ---- Frame ------------------------------------------------------------------------------

void World::RunPhysicsStep() {
  const size_t n = stepHooks_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = stepHooks_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->OnPhysicsStep();
  }
}

void World::Frame(float dt) {
  // A bad frame time from the frontend counts as none: a NaN would stick in the clock and
  // the physics accumulator for the rest of the run.
  if (!std::isfinite(dt) || dt < 0.f) dt = 0.f;
  unscaledDeltaTime_ = dt;
  deltaTime_ = dt * timeScale_;
  ++clock_.frame;
  clock_.time += deltaTime_;

  // 1. This frame's input, then the UI pointer events it causes.
  input_.BeginFrame();
  eventSystem_.Process(input_);

  // 2. Components created since the last frame get their first-frame hook.
  RunFirstFrameHooks();

  // 3. Fixed physics steps; a long hitch drops what is left after the cap.
  physicsAccumulator_ += deltaTime_;
  const float frameDelta = deltaTime_;
  int steps = 0;
  while (physicsAccumulator_ + 1e-5f >= kFixedDeltaTime && steps < kMaxPhysicsSteps) {
    physicsAccumulator_ -= kFixedDeltaTime;
    ++steps;
    inPhysicsStep_ = true;
    deltaTime_ = kFixedDeltaTime;
    RunPhysicsStep();
    physics_.Step();  // contacts begun in this step: trigger-enter, collision-begin
    inPhysicsStep_ = false;
    deltaTime_ = frameDelta;
  }
  if (physicsAccumulator_ >= kFixedDeltaTime || physicsAccumulator_ < 0.f) {
    physicsAccumulator_ = 0.f;
  }

  // 4. First-frame hooks of components made during the steps, then the per-frame hooks.
  RunFirstFrameHooks();
  const size_t n = frameHooks_.size();  // components made in the pass wait for next frame
  for (size_t i = 0; i < n; ++i) {
    Component* c = frameHooks_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->OnFrame();
  }

  // 5. Routines.
  routines_.ResumeFrame();

  // 6. Tweens.
  tweens_.Advance(deltaTime_);

  // 7. Animation state machines advance and fire their clip events.
  animators_.Advance(deltaTime_);
  legacyAnimations_.Advance(deltaTime_);
  particles_.Update(deltaTime_);

  // 9. End of frame.
  ProcessDestroyQueue();
  sceneManager_.ProcessRequests();
  // Walks skip the holes; closing the lists up costs a pass over every component, so it
  // waits until the holes are a good part of them (coins go every frame in a battle).
  if (componentHoles_ > 0 && componentHoles_ * 4 >= components_.size()) CompactComponents();
  services_.prefs->Tick(unscaledDeltaTime_);
  // Wall-clock time: the sound keeps pace with the platform's output, not the time scale.
  mixer_.RenderFrame(unscaledDeltaTime_);
}

void World::Quit() {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && c->created_ && !c->destroyPending_) c->OnQuit();
  }
  services_.prefs->Flush();
}

}  // namespace eng
