#include "engine/input.h"

#include "engine/world.h"

namespace eng {

Input::Input() {
  // Enough for a few fingers' worth of events between two frames; more only grows once.
  pending_.reserve(64);
}

const Touch* Input::FindTouch(int fingerId) const {
  const int i = IndexOf(fingerId);
  return i < 0 ? nullptr : &touches_[static_cast<size_t>(i)];
}

int Input::IndexOf(int fingerId) const {
  for (int i = 0; i < touchCount_; ++i) {
    if (touches_[static_cast<size_t>(i)].fingerId == fingerId) return i;
  }
  return -1;
}

namespace {
bool ValidButton(int b) {
  return b >= 0 && b < Input::kMouseButtons;
}
}  // namespace

bool Input::GetMouseButtonDown(int b) const {
  return ValidButton(b) && down_[static_cast<size_t>(b)];
}
bool Input::GetMouseButton(int b) const {
  return ValidButton(b) && held_[static_cast<size_t>(b)];
}
bool Input::GetMouseButtonUp(int b) const {
  return ValidButton(b) && up_[static_cast<size_t>(b)];
}

void Input::Push(RawKind kind, int id, Vec2 position) {
  // Consecutive moves of one finger carry nothing but their last position.
  if (kind == RawKind::TouchMove && !pending_.empty()) {
    RawEvent& last = pending_.back();
    if (last.kind == RawKind::TouchMove && last.id == id) {
      last.position = position;
      return;
    }
  }
  pending_.push_back(RawEvent{kind, id, position});
}

void Input::TouchDown(int fingerId, Vec2 p) {
  Push(RawKind::TouchDown, fingerId, p);
}
void Input::TouchMove(int fingerId, Vec2 p) {
  Push(RawKind::TouchMove, fingerId, p);
}
void Input::TouchUp(int fingerId, Vec2 p) {
  Push(RawKind::TouchUp, fingerId, p);
}
void Input::TouchCancel(int fingerId) {
  Push(RawKind::TouchCancel, fingerId, Vec2{0.f});
}
void Input::MouseMove(Vec2 p) {
  pendingMousePosition_ = p;
  mouseMoved_ = true;
}
void Input::MouseButtonDown(int b) {
  if (ValidButton(b)) Push(RawKind::MouseDown, b, Vec2{0.f});
}
void Input::MouseButtonUp(int b) {
  if (ValidButton(b)) Push(RawKind::MouseUp, b, Vec2{0.f});
}

void Input::SetScreenSize(int width, int height) {
  screenWidth_ = width > 0 ? width : 1;
  screenHeight_ = height > 0 ? height : 1;
}

void Input::SetSafeArea(float left, float top, float right, float bottom) {
  safeArea_ =
      Insets{std::max(left, 0.f), std::max(top, 0.f), std::max(right, 0.f), std::max(bottom, 0.f)};
}

void Input::BeginFrame() {
  // Fingers that read Ended or Canceled last frame are gone now.
  int n = 0;
  for (int i = 0; i < touchCount_; ++i) {
    const Touch& t = touches_[static_cast<size_t>(i)];
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
      touches_[static_cast<size_t>(n++)] = t;
    }
  }
  touchCount_ = n;

  std::array<Vec2, kMaxTouches> start{};
  std::array<bool, kMaxTouches> transitioned{};  // Began, Ended or Canceled this frame
  for (int i = 0; i < touchCount_; ++i)
    start[static_cast<size_t>(i)] = touches_[static_cast<size_t>(i)].position;
  std::array<bool, kMouseButtons> buttonDone{};  // pressed or released this frame
  down_.fill(false);
  up_.fill(false);

  // Walk the queue in arrival order; what must wait is compacted to the front, ahead of
  // anything fed before the next frame.
  size_t kept = 0;
  for (size_t r = 0; r < pending_.size(); ++r) {
    const RawEvent e = pending_[r];
    bool keep = false;
    switch (e.kind) {
      case RawKind::MouseDown:
      case RawKind::MouseUp: {
        const size_t b = static_cast<size_t>(e.id);
        const bool press = e.kind == RawKind::MouseDown;
        if (buttonDone[b]) {
          keep = true;
        } else if (held_[b] != press) {
          held_[b] = press;
          (press ? down_ : up_)[b] = true;
          buttonDone[b] = true;
        }
        break;
      }
      default: {
        const int i = IndexOf(e.id);
        if (i < 0) {
          // A press of a new finger; any other event of an unknown finger is stale.
          if (e.kind == RawKind::TouchDown && touchCount_ < kMaxTouches) {
            const size_t j = static_cast<size_t>(touchCount_++);
            touches_[j] = Touch{e.id, TouchPhase::Began, e.position, Vec2{0.f}};
            start[j] = e.position;
            transitioned[j] = true;
          }
          break;
        }
        const size_t j = static_cast<size_t>(i);
        if (transitioned[j]) {
          keep = true;
          break;
        }
        Touch& t = touches_[j];
        if (e.kind == RawKind::TouchDown || e.kind == RawKind::TouchMove) {
          t.position = e.position;  // a repeated press of a held finger is a move
        } else {
          if (e.kind == RawKind::TouchUp) t.position = e.position;
          t.phase = e.kind == RawKind::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
          transitioned[j] = true;
        }
        break;
      }
    }
    if (keep) pending_[kept++] = e;
  }
  pending_.resize(kept);

  for (int i = 0; i < touchCount_; ++i) {
    const size_t j = static_cast<size_t>(i);
    Touch& t = touches_[j];
    t.deltaPosition = t.position - start[j];  // a new finger starts where it is: zero
    if (!transitioned[j]) {
      t.phase = t.deltaPosition != Vec2{0.f} ? TouchPhase::Moved : TouchPhase::Stationary;
    }
  }

  if (mouseMoved_) {
    mousePosition_ = pendingMousePosition_;
    mouseMoved_ = false;
  }
  if (touchCount_ > 0) mousePosition_ = touches_[0].position;
  gyroRate_ = pendingGyroRate_;
}

namespace {
// The world gains its input with the frame wiring; a world without it has no input to
// offer, which is what engine-level tests build.
template <class W>
const Input* InputOf(W& world) {
  if constexpr (requires { world.input(); }) {
    return &world.input();
  } else {
    (void)world;
    return nullptr;
  }
}
}  // namespace

const Input* WorldInput(World& world) {
  return InputOf(world);
}

}  // namespace eng
