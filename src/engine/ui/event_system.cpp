/*
 * Turns mouse and touch state into press, drag, release and click deliveries, and answers what
 * lies under a point. Process finds a Slot for each pointer and passes it to Press, Drag or
 * Release; Press stores the target and click candidate that the later two work from. Raycast
 * serves both the queries and the presses and releases, walking root canvases from the top one
 * down. Until the first Process there is no input, so the pointer queries answer false.
 */
#include "engine/ui/event_system.h"

#include "engine/graphic.h"
#include "engine/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

namespace eng::ui {

namespace {

// An object without its own rectangle is walked with its parent's, so without this test it would
// catch the pointer over the parent's whole area.
bool HasOwnRect(const SceneObject& o) {
  return o.GetComponent<RectTransform>() || o.GetComponent<Canvas>();
}

// True means a group here lets the pointer through, so the subtree is skipped. Only this object is
// examined, because HitTop has already passed its ancestors.
bool BlocksRaycastsHere(const SceneObject& o) {
  for (const auto& c : o.components()) {
    const auto* g = dynamic_cast<const CanvasGroup*>(c.get());
    if (g && g->isActiveAndEnabled() && !g->blocksRaycasts) return true;
  }
  return false;
}

bool IsTargetAt(const SceneObject& o, const Rect& screenRect, Vec2 p) {
  if (!screenRect.Contains(p) || !HasOwnRect(o)) return false;
  for (const auto& c : o.components()) {
    const auto* g = dynamic_cast<const Graphic*>(c.get());
    if (g && g->raycastTarget && g->isActiveAndEnabled()) return true;
  }
  return false;
}

// Topmost first: children before their parent, later siblings before earlier ones.
SceneObject* HitTop(SceneObject& o, const Rect& parentRect, const RectSpace& parentSpace, Vec2 p,
                    bool isCanvas) {
  if (!o.activeInHierarchy() || BlocksRaycastsHere(o)) return nullptr;
  Rect rect = parentRect;
  RectSpace space = parentSpace;
  // A canvas keeps the root rectangle it was given; stepping would apply its own RectTransform.
  if (!isCanvas) RectTransform::Step(o, parentRect, parentSpace, rect, space);
  const auto& children = o.transform().children();
  // The index is unsigned, so it is tested before it is decremented: three children are visited as
  // 2, 1, 0.
  for (size_t i = children.size(); i-- > 0;) {
    // Children are tried before this object's rectangle is tested, so a child that sticks out of
    // its parent can still be hit.
    if (SceneObject* hit = HitTop(children[i]->sceneObject(), rect, space, p, false)) return hit;
  }
  return IsTargetAt(o, space.ToScreen(rect), p) ? &o : nullptr;
}

// Calls `deliver` on every active, enabled handler of type H on the nearest object at or
// above `from` that has one. Indices, not iterators: a handler may add components.
template <class H, class F>
void DeliverUp(SceneObject* from, F&& deliver) {
  for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
    SceneObject& o = t->sceneObject();
    bool found = false;
    for (size_t i = 0; i < o.components().size(); ++i) {
      Component* c = o.components()[i].get();
      // The handler interfaces are not derived from Component, so this casts across to another
      // base of the concrete class.
      H* h = dynamic_cast<H*>(c);
      if (!h || !c->isActiveAndEnabled()) continue;
      found = true;
      deliver(*h);
    }
    // Handlers that are all disabled do not count as found, and the climb goes on to the parent.
    if (found) return;
  }
}

Button* NearestButton(SceneObject* from) {
  for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
    for (const auto& c : t->sceneObject().components()) {
      auto* b = dynamic_cast<Button*>(c.get());
      if (b && b->isActiveAndEnabled()) return b;
    }
  }
  return nullptr;
}

bool CanClick(const Button& b) {
  return b.IsInteractable() && CanvasGroup::AllowsInteraction(b.sceneObject());
}

}  // namespace

EventSystem::EventSystem() {
  roots_.reserve(8);
}

Vec2 EventSystem::ScreenSize() const {
  return input_ ? input_->screenSize() : Vec2{1080.f, 1920.f};
}

SceneObject* EventSystem::Raycast(Vec2 screen) const {
  // The roots are gathered anew for each test, so canvases enabled or reordered since the last one
  // are taken into account.
  Canvas::RootsInDrawOrder(roots_);
  const Vec2 size = ScreenSize();
  for (size_t i = roots_.size(); i-- > 0;) {
    Canvas& canvas = *roots_[i];
    SceneObject& o = canvas.sceneObject();
    // Groups above the canvas count too; the walk checks the canvas's own object.
    const Transform* parent = o.transform().parent();
    if (parent && !CanvasGroup::AllowsRaycasts(parent->sceneObject())) continue;
    if (SceneObject* hit = HitTop(o, canvas.RootRect(size), canvas.RootSpace(size), screen, true)) {
      return hit;
    }
  }
  return nullptr;
}

bool EventSystem::IsPointerOverGameObject() const {
  return input_ && Raycast(input_->mousePosition()) != nullptr;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  if (!input_) return false;
  if (pointerId == kMousePointerId) return IsPointerOverGameObject();
  const Touch* t = input_->FindTouch(pointerId);
  return t && Raycast(t->position) != nullptr;
}

// Gives the pressed slot of this id, else the first free one labelled with it, or null when other
// pointers hold them all. A free slot is not reserved until Press marks it pressed.
EventSystem::Pointer* EventSystem::Slot(int id) {
  Pointer* free = nullptr;
  for (Pointer& p : pointers_) {
    // Released slots keep their old id, so an id counts only together with pressed.
    if (p.pressed && p.id == id) return &p;
    if (!p.pressed && !free) free = &p;
  }
  if (free) free->id = id;
  return free;
}

void EventSystem::Press(Pointer& p, Vec2 position) {
  SceneObject* hit = Raycast(position);
  p.pressed = true;
  p.pressPosition = position;
  p.lastPosition = position;
  p.target.Reset(hit);
  Button* b = NearestButton(hit);
  // A nearest button that cannot be clicked leaves no candidate: the search does not go on to a
  // button further up, and enabling it before the release does not bring the click back.
  p.button.Reset(b && CanClick(*b) ? b : nullptr);
  const PointerEventData data{p.id, position, Vec2{0.f}, position};
  // Delivery comes last, when the slot is complete, because a handler may change the objects
  // involved.
  DeliverUp<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void EventSystem::Drag(Pointer& p, Vec2 position) {
  if (position == p.lastPosition) return;
  const PointerEventData data{p.id, position, position - p.lastPosition, p.pressPosition};
  // Stored before delivery so the next delta starts here: a press at x 10 moved to 14 and then 20
  // reports 4 and 6, while pressPosition stays 10.
  p.lastPosition = position;
  DeliverUp<IDragHandler>(p.target.get(), [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::Release(Pointer& p, Vec2 position, bool canceled) {
  // The final movement goes out while the slot still holds its target, so drag handlers see the
  // end position before the up event.
  Drag(p, position);
  p.pressed = false;
  const PointerEventData data{p.id, position, Vec2{0.f}, p.pressPosition};
  DeliverUp<IPointerUpHandler>(p.target.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
  Button* b = p.button.get();
  p.target = nullptr;
  p.button = nullptr;
  // Checked again because the button or a group above it may have been switched off since the
  // press, even by the up handlers just run.
  if (canceled || !b || !CanClick(*b)) return;
  SceneObject* over = Raycast(position);
  // Destruction waits for the end of the frame: the button outlives its own handlers.
  if (over && over->transform().IsChildOf(b->transform()) && b->Click()) onClick.Raise(*b);
}

void EventSystem::Process(const Input& input) {
  input_ = &input;

  // The mouse's primary button.
  const Vec2 mouse = input.mousePosition();
  if (input.GetMouseButtonDown(0)) {
    if (Pointer* p = Slot(kMousePointerId)) Press(*p, mouse);
  } else if (input.GetMouseButton(0)) {
    if (Pointer* p = Slot(kMousePointerId); p && p->pressed) Drag(*p, mouse);
  } else if (input.GetMouseButtonUp(0)) {
    if (Pointer* p = Slot(kMousePointerId); p && p->pressed) Release(*p, mouse, false);
  }

  for (int i = 0; i < input.touchCount(); ++i) {
    const Touch& t = input.GetTouch(i);
    Pointer* p = Slot(t.fingerId);
    // With no slot left the touch is ignored; its later phases are ignored too, since they require
    // a pressed slot.
    if (!p) continue;
    switch (t.phase) {
      case TouchPhase::Began:
        Press(*p, t.position);
        break;
      case TouchPhase::Moved:
        if (p->pressed) Drag(*p, t.position);
        break;
      case TouchPhase::Stationary:
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        if (p->pressed) Release(*p, t.position, t.phase == TouchPhase::Canceled);
        break;
    }
  }
}

}  // namespace eng::ui
