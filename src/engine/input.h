// The player's input as the game sees it during one frame: touches, the primary pointer,
// mouse buttons, the gyroscope and the screen size.
//
// Two sides meet here. A frontend (or a test) feeds raw events whenever the platform
// reports them; `BeginFrame()`, at frame step 1, turns what arrived since the last frame
// into this frame's state, which then stays fixed for the whole frame so that every
// component and every physics step of the frame reads the same values.
//
// Phase rule. Each finger shows at most one transition per frame: Began, Ended or
// Canceled. Moves between two frames merge into one Moved with the summed delta; a finger
// that neither moved nor went up reads Stationary. Raw events that come after a
// transition of the same finger wait for the next frame, so a tap that went down and up
// between two frames reads Began (at the press point) in one frame and Ended (at the
// release point) in the next, and a move right after a press shows as Moved next frame.
// Mouse buttons follow the same rule: a click inside one frame is down in one frame and up
// in the next. A finger that read Ended or Canceled is gone the frame after.
//
// Touches are listed in the order their fingers went down (the oldest first). Feed one
// physical pointer either as a touch or as the mouse, not as both: the UI event system
// treats every touch and the mouse as separate pointers.
//
// Screen positions are pixels, origin bottom-left, y up (math.h). Steady-state frames
// allocate nothing: touches live in a fixed array, raw events in a reserved queue.
#pragma once

#include <array>
#include <vector>

#include "engine/math.h"

namespace eng {

class World;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{0.f};
  Vec2 deltaPosition{0.f};  // since the previous frame; zero in Began
};

class Input {
 public:
  static constexpr int kMaxTouches = 10;   // further fingers are ignored until one lifts
  static constexpr int kMouseButtons = 3;  // 0 primary, 1 secondary, 2 middle

  Input();

  // ---- This frame's state (fixed between two BeginFrame calls) ---------------------
  int touchCount() const { return touchCount_; }
  // Touch `index` in [0, touchCount()).
  const Touch& GetTouch(int index) const { return touches_[static_cast<size_t>(index)]; }
  // The touch of `fingerId` this frame, or null.
  const Touch* FindTouch(int fingerId) const;

  // The primary pointer: the first touch while a finger is down, else the last mouse
  // position or the last touch position, whichever came later.
  Vec2 mousePosition() const { return mousePosition_; }
  // Went down this frame / is held this frame (including the frame it went down) / went
  // up this frame. Out-of-range buttons read false.
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButton(int button) const;
  bool GetMouseButtonUp(int button) const;

  // Radians per second about the device's x, y and z axes with the bias removed; zero
  // while the gyroscope is off or where the device has none.
  Vec3 gyroRotationRateUnbiased() const { return gyroEnabled_ ? gyroRate_ : Vec3{0.f}; }
  bool gyroEnabled() const { return gyroEnabled_; }
  // Game code switches the gyroscope on; the frontend starts its sensor when it sees this.
  void SetGyroEnabled(bool enabled) { gyroEnabled_ = enabled; }

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  Vec2 screenSize() const {
    return Vec2{static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)};
  }

  // ---- Raw feed (frontend or test, between frames) ----------------------------------
  void TouchDown(int fingerId, Vec2 position);
  void TouchMove(int fingerId, Vec2 position);
  void TouchUp(int fingerId, Vec2 position);
  // The platform took the touch away (a system gesture, an incoming call).
  void TouchCancel(int fingerId);
  void MouseMove(Vec2 position);
  void MouseButtonDown(int button);
  void MouseButtonUp(int button);
  // The latest sensor reading; it is what the frame reads until the next one.
  void SetGyroRate(Vec3 radiansPerSecond) { pendingGyroRate_ = radiansPerSecond; }
  // Takes effect at once: cameras and canvases need it before the first frame.
  void SetScreenSize(int width, int height);
  // The screen's unsafe edges in pixels (a phone's notch, rounded corners, home bar) that
  // canvases marked keepInSafeArea lay out clear of; negative values read as 0. Takes
  // effect at once, like the screen size.
  void SetSafeArea(float left, float top, float right, float bottom);
  struct Insets {
    float left = 0.f, top = 0.f, right = 0.f, bottom = 0.f;
  };
  const Insets& safeArea() const { return safeArea_; }

  // Frame step 1: turns the raw events fed since the last call into this frame's state.
  void BeginFrame();

 private:
  enum class RawKind { TouchDown, TouchMove, TouchUp, TouchCancel, MouseDown, MouseUp };
  struct RawEvent {
    RawKind kind;
    int id;  // finger id or mouse button
    Vec2 position;
  };

  void Push(RawKind kind, int id, Vec2 position);
  int IndexOf(int fingerId) const;

  std::array<Touch, kMaxTouches> touches_{};
  int touchCount_ = 0;
  std::vector<RawEvent> pending_;
  std::vector<RawEvent> kept_;  // events that wait for the next frame

  std::array<bool, kMouseButtons> held_{};
  std::array<bool, kMouseButtons> down_{};
  std::array<bool, kMouseButtons> up_{};

  Vec2 mousePosition_{0.f};
  Vec2 pendingMousePosition_{0.f};
  bool mouseMoved_ = false;

  Vec3 gyroRate_{0.f};
  Vec3 pendingGyroRate_{0.f};
  bool gyroEnabled_ = false;

  Insets safeArea_;
  int screenWidth_ = 1080;
  int screenHeight_ = 1920;
};

// The input of `world` where the world owns one, else null (engine tests build worlds
// without the frame's input wiring; cameras then use the screen size set on them).
const Input* WorldInput(World& world);

}  // namespace eng
