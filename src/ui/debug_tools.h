// The tester's tools over the game: the QA console's corner button, the in-game log window
// and the frame-rate counter, shown and hidden together. Hidden at start, so players never
// see them.
//
// Hiding works through one canvas group over all of them (alpha 0, no interaction, no
// pointer hits) rather than deactivation: the frame-rate counter keeps measuring, since a
// deactivated counter never starts again, and a tester who shows the tools sees a current
// number at once.
//
// How a tester reaches them: a three-finger tap on a phone (three fingers down within
// tapWindow seconds of each other, counted once until every finger has lifted; two
// fingers never toggle, a fourth does not toggle again) while threeFingerTap is on, and on
// the desktop a key that the window calls Toggle for. The shipped browser build turns the
// tap off unless its page was opened with ?qa, so a player's fingers never open them. The
// one instance is reachable through Instance().
//
// The log window: while shown, each row of logLines (top first) shows one line of the
// world's log window, the newest at the bottom, as "key: value [category]" in the line's
// colour; rows beyond the lines kept are empty. Rows reuse their strings' storage.
//
// Designer fields:
//   group       the canvas group over every tool
//   logLines    the log window's rows, top first
//   tapWindow   seconds within which the three fingers must go down (0.4)
//   threeFingerTap  whether the three-finger tap toggles the tools (true)
#pragma once

#include <array>
#include <vector>

#include "core/singleton.h"
#include "engine/input.h"
#include "engine/tracked.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

class DebugTools : public MonoSingletons<DebugTools> {
  BR_COMPONENT(DebugTools)

 public:
  eng::Ref<eng::ui::CanvasGroup> group;           // designer
  std::vector<eng::Ref<eng::ui::Text>> logLines;  // designer
  float tapWindow = 0.4f;                         // designer
  bool threeFingerTap = true;                     // designer
  static void DescribeFields(eng::Fields<DebugTools>& f) {
    f.Add<&DebugTools::group>("group")
        .Add<&DebugTools::logLines>("logLines")
        .Add<&DebugTools::tapWindow>("tapWindow")
        .Add<&DebugTools::threeFingerTap>("threeFingerTap");
  }
  static void DescribeMethods(eng::Methods<DebugTools>& m) { m.Add<&DebugTools::Toggle>("Toggle"); }

  // Shows the tools when hidden, hides them when shown.
  void Toggle();
  void SetShown(bool shown);
  bool shown() const { return shown_; }

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  struct Finger {
    int id = 0;
    double downAt = 0.0;
  };
  void TrackFingers(const eng::Input& input);
  void RefreshLog();

  bool shown_ = false;
  bool armed_ = true;   // a three-finger tap may toggle; false until every finger has lifted
  double clock_ = 0.0;  // unscaled seconds, so a paused game still counts the tap window
  std::array<Finger, eng::Input::kMaxTouches> down_{};
  int downCount_ = 0;
};
