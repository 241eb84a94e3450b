/*
 * Owns scene objects and keeps the object, root and tag lists in a stable order while objects are
 * made, moved and freed. Object and root entries get ascending numbers from one shared counter, so
 * an entry is found by binary search. Removal nulls the entry but leaves its number behind; an
 * append closes the holes first once they reach a quarter of a list. Objects enter through
 * AppendObject and leave through Take, and a move between scenes is a Take here followed by an
 * Adopt there.
 */
#include "engine/scene.h"

#include <algorithm>

#include "engine/world.h"

namespace eng {

Scene::~Scene() = default;

namespace {
// The place of the entry numbered `seq` in a list whose numbers are `seqs`.
size_t PlaceOf(const std::vector<uint64_t>& seqs, uint64_t seq) {
  // Holes keep their numbers, so the list stays sorted. A number that is not listed gives the
  // place of the next larger one, or the end.
  return static_cast<size_t>(std::lower_bound(seqs.begin(), seqs.end(), seq) - seqs.begin());
}
}  // namespace

void Scene::AppendObject(std::unique_ptr<SceneObject> object) {
  CompactIfSparse();
  object->scene_ = this;
  // An object from another scene is renumbered too: its old number could break the ascending order
  // here.
  object->sceneSeq_ = nextSeq_++;
  objectSeqs_.push_back(object->sceneSeq_);
  objects_.push_back(std::move(object));
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent, bool dormant) {
  AppendObject(std::make_unique<SceneObject>(std::move(name), world_));
  SceneObject& o = *objects_.back();
  o.live_ = live_ && !dormant;
  if (parent) {
    o.transform_.parent_ = &parent->transform_;
    parent->transform_.children_.push_back(&o.transform_);
    // A child starts with its parent's active state and is not listed as a root.
    o.activeInHierarchy_ = parent->activeInHierarchy_;
  } else {
    AddRoot(&o);
  }
  return o;
}

// For "a/b/c" the roots are matched against "a" and the transform looks up "b/c". If that fails,
// the next root of the same name is tried.
SceneObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (SceneObject* root : roots()) {
    if (root->name() != head) continue;
    if (slash == std::string_view::npos) return root;
    if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->sceneObject();
  }
  return nullptr;
}

void Scene::AddRoot(SceneObject* object) {
  // Zero means not a root, so adding twice changes nothing.
  if (object->rootSeq_ != 0) return;
  CompactIfSparse();
  object->rootSeq_ = nextSeq_++;
  rootSeqs_.push_back(object->rootSeq_);
  roots_.push_back(object);
}

void Scene::RemoveRoot(SceneObject* object) {
  if (object->rootSeq_ == 0) return;
  const size_t slot = PlaceOf(rootSeqs_, object->rootSeq_);
  if (slot >= roots_.size() || roots_[slot] != object) return;
  roots_[slot] = nullptr;
  object->rootSeq_ = 0;
  // Tracks the lowest hole, where compaction starts. The first hole after a compaction overwrites
  // the stale value.
  if (rootHoles_++ == 0 || slot < firstRootHole_) firstRootHole_ = slot;
}

namespace {

// Closes the holes (null entries) of a list and its parallel sequence numbers, from the
// first hole on, keeping the order.
template <class Entry>
void CloseHoles(std::vector<Entry>& entries, std::vector<uint64_t>& seqs, size_t firstHole) {
  // With A, null, B, null, C and firstHole 1, B moves to 1 and C to 2, and both lists shrink to 3.
  size_t out = firstHole;
  for (size_t i = out; i < entries.size(); ++i) {
    if (!entries[i]) continue;
    if (out != i) {
      entries[out] = std::move(entries[i]);
      seqs[out] = seqs[i];
    }
    ++out;
  }
  entries.resize(out);
  seqs.resize(out);
}

}  // namespace

void Scene::CompactObjects() const {
  if (objectHoles_ == 0) return;
  CloseHoles(objects_, objectSeqs_, firstObjectHole_);
  objectHoles_ = 0;
}

void Scene::CompactRoots() const {
  if (rootHoles_ == 0) return;
  CloseHoles(roots_, rootSeqs_, firstRootHole_);
  rootHoles_ = 0;
}

void Scene::CompactIfSparse() const {
  // Each list on its own: a few roots coming and going must not close up thousands of
  // objects.
  if (objectHoles_ > 0 && objectHoles_ * 4 >= objects_.size()) CompactObjects();
  // With 100 roots, 24 holes are left alone (96 < 100) and 25 are closed.
  if (rootHoles_ > 0 && rootHoles_ * 4 >= roots_.size()) CompactRoots();
}

// The object must be listed in this scene. Its transform links stay as they are, so a subtree can
// be taken object by object.
std::unique_ptr<SceneObject> Scene::Take(SceneObject* object) {
  UnindexTag(*object);
  RemoveRoot(object);
  const size_t slot = PlaceOf(objectSeqs_, object->sceneSeq_);
  std::unique_ptr<SceneObject> owned = std::move(objects_[slot]);
  if (objectHoles_++ == 0 || slot < firstObjectHole_) firstObjectHole_ = slot;
  object->scene_ = nullptr;
  return owned;
}

void Scene::Adopt(std::unique_ptr<SceneObject> object) {
  SceneObject& o = *object;
  AppendObject(std::move(object));
  // Indexed only after the append, because the tag list is sorted by the new number.
  IndexTag(o);
}

namespace {
// The subtree, parents before children; main thread only, and no hook runs while it is used.
std::vector<SceneObject*>& SubtreeScratch() {
  static std::vector<SceneObject*> scratch;
  return scratch;
}
void CollectSubtree(SceneObject* object, std::vector<SceneObject*>& out) {
  out.push_back(object);
  for (Transform* child : object->transform().children()) {
    CollectSubtree(&child->sceneObject(), out);
  }
}
}  // namespace

void Scene::MoveSubtree(SceneObject* object, Scene& to) {
  std::vector<SceneObject*>& subtree = SubtreeScratch();
  subtree.clear();
  CollectSubtree(object, subtree);
  // In creation order, as the objects were listed here.
  std::sort(subtree.begin(), subtree.end(),
            [](const SceneObject* a, const SceneObject* b) { return a->sceneSeq_ < b->sceneSeq_; });
  for (SceneObject* o : subtree) {
    // Read before Take, which resets the root number to 0.
    const bool root = o->rootSeq_ != 0;
    std::unique_ptr<SceneObject> owned = Take(o);
    to.Adopt(std::move(owned));
    if (root) to.AddRoot(o);
  }
  subtree.clear();
}

void Scene::Release(SceneObject* object) {
  // Children are freed before their parents, so no object outlives its parent.
  std::vector<SceneObject*>& subtree = SubtreeScratch();
  // Only the entries from here on belong to this call; the rest of the scratch list is left as it
  // was.
  const size_t begin = subtree.size();
  CollectSubtree(object, subtree);
  // Parents were collected first, so walking backwards frees P, A, A1, B as B, A1, A, P.
  for (size_t i = subtree.size(); i-- > begin;) Take(subtree[i]).reset();
  subtree.resize(begin);
}

void Scene::IndexTag(SceneObject& object) {
  if (object.tagIndexed_ || object.tag_ == "Untagged") return;
  auto list = std::find_if(tags_.begin(), tags_.end(),
                           [&](const TagList& t) { return t.tag == object.tag_; });
  if (list == tags_.end()) {
    tags_.push_back(TagList{object.tag_, {}});
    // The push may have moved the lists, so the iterator is taken again.
    list = tags_.end() - 1;
  }
  // Kept in creation order: an object retagged late goes where it was made.
  auto at = std::upper_bound(
      list->objects.begin(), list->objects.end(), &object,
      [](const SceneObject* a, const SceneObject* b) { return a->sceneSeq_ < b->sceneSeq_; });
  list->objects.insert(at, &object);
  object.tagIndexed_ = true;
}

// Must run while the object still has the tag it was indexed under, since that tag selects the
// list.
void Scene::UnindexTag(SceneObject& object) {
  if (!object.tagIndexed_) return;
  object.tagIndexed_ = false;
  for (TagList& t : tags_) {
    if (t.tag != object.tag_) continue;
    auto it = std::find(t.objects.begin(), t.objects.end(), &object);
    if (it != t.objects.end()) t.objects.erase(it);
    return;
  }
}

SceneObject* Scene::FirstWithTag(std::string_view tag) const {
  // Untagged objects have no index, so this case walks the whole scene.
  if (tag == "Untagged") {
    for (const auto& o : objects()) {
      if (o->tag() == tag && o->activeInHierarchy() && !o->destroyed()) return o.get();
    }
    return nullptr;
  }
  for (const TagList& t : tags_) {
    if (t.tag != tag) continue;
    for (SceneObject* o : t.objects) {
      if (o->activeInHierarchy() && !o->destroyed()) return o;
    }
    // A tag has a single list, so there is nowhere else to look.
    return nullptr;
  }
  return nullptr;
}

}  // namespace eng
