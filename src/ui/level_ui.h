// The HUD's level label and restart action.
//
// The label shows the number of the level being started: GameC's OnLevelStart carries the
// saved 0-based index, shown as index + 1 ("Level 1" on a fresh install). The index keeps
// growing past the last level scene (the level controller wraps it only to pick the
// scene), and so does the label.
//
// When created it joins GameC's OnInitComplite (GameC registers first); Init joins
// OnLevelStart, before the first level starts. The restart button's click is bound to
// Restart when the component is created.
//
// Designer fields:
//   levelText       the label
//   levelFormat     its format; {0} is the 1-based level number ("Level {0}")
//   restartButton   the HUD's restart button
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/tracked.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

class GameC;

namespace Morvek::UI {

class LevelUI : public eng::Component {
  BR_COMPONENT(LevelUI)

 public:
  eng::Ref<eng::ui::Text> levelText;        // designer
  std::string levelFormat = "Level {0}";    // designer
  eng::Ref<eng::ui::Button> restartButton;  // designer
  static void DescribeFields(eng::Fields<LevelUI>& f) {
    f.Add<&LevelUI::levelText>("levelText")
        .Add<&LevelUI::levelFormat>("levelFormat")
        .Add<&LevelUI::restartButton>("restartButton");
  }

  // Joins GameC's OnLevelStart.
  void Init();
  // Shows levelFormat with levelNumber + 1.
  void SetLevel(int levelNumber);
  // Starts the current saved level again (GameC's RestartLevel).
  void Restart();

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  eng::Ref<GameC> game_;  // whose events we joined
};

}  // namespace Morvek::UI
