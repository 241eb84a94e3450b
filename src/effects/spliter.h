// A hierarchy separator: an empty object that only labels a stretch of the scene's object list.
// It must never hold children (they would be easy to lose under a mere label), so every frame
// it lets go of any it has; they become top-level objects with their world placement kept.
//
// Designer fields (read by the tools that draw the label, not by the game):
//   textColor        colour of the label (default white)
//   backgroundColor  colour of the bar (default black)
//   textAlignment    where the label sits in the bar (default middle centre)
//   extend           whether the bar is drawn extended
#pragma once

#include "engine/component.h"
#include "engine/math.h"

class Spliter : public eng::Component {
  BR_COMPONENT(Spliter)

 public:
  // Label positions; scene files store the index.
  enum class Anchor {
    TopLeft,
    TopCenter,
    TopRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
  };

  static void DescribeFields(eng::Fields<Spliter>& f) {
    f.Add<&Spliter::textColor>("textColor")
        .Add<&Spliter::backgroundColor>("backgroundColor")
        .Add<&Spliter::textAlignment>("textAlignment")
        .Add<&Spliter::extend>("extend");
  }

  eng::Color TextColor() const { return textColor; }
  eng::Color BackgroundColor() const { return backgroundColor; }
  Anchor TextAlignment() const { return textAlignment; }
  bool Extend() const { return extend; }

 protected:
  // Detaches every child, in child order.
  void OnFrame() override;

 private:
  eng::Color textColor{1.f, 1.f, 1.f, 1.f};
  eng::Color backgroundColor{0.f, 0.f, 0.f, 1.f};
  Anchor textAlignment = Anchor::MiddleCenter;
  bool extend = false;
};
