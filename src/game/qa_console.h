// The QA console: lets a tester jump straight to any level scene by typing its build index.
//
// Designer fields:
//   showQAConsoleButton   opens and closes the panel
//   qaPanel               the console panel; the scene starts with it hidden
//   levelInputField       where the tester types the number
//   loadLevelButton       loads the typed level
//
// The jump bypasses the level flow on purpose: no level start, loading events or analytics
// report, and the scene provider's record of the current scene stays as it was. The typed
// number is used as it is, both as the saved level index and as the build index, so after
// a jump to n a restart through the game controller loads build index
// (n modulo level count) + 1. A number that names no level scene (0 is the main scene, and
// the value of text that is not a number; negatives; past the end of the build list) is
// refused with a warning and changes nothing but closing the panel.
#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "engine/scene_object.h"
#include "engine/tracked.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"

class QAConsole : public eng::Component {
  BR_COMPONENT(QAConsole)

 public:
  eng::Ref<eng::ui::Button> showQAConsoleButton;  // designer
  eng::Ref<eng::SceneObject> qaPanel;             // designer
  eng::Ref<eng::ui::InputField> levelInputField;  // designer
  eng::Ref<eng::ui::Button> loadLevelButton;      // designer
  static void DescribeFields(eng::Fields<QAConsole>& f) {
    f.Add<&QAConsole::showQAConsoleButton>("showQAConsoleButton")
        .Add<&QAConsole::qaPanel>("qaPanel")
        .Add<&QAConsole::levelInputField>("levelInputField")
        .Add<&QAConsole::loadLevelButton>("loadLevelButton");
  }

  bool isOpen = false;  // the panel is shown

  // Toggles isOpen and shows or hides the panel to match.
  void OpenConsole();
  // Reads the typed number, closes the panel, then UnloadLogic(n) and LoadLogic(n) for a
  // number that names a level scene; otherwise a warning.
  void LoadLevel();
  // Begins unloading the scene at loaded position 1 (not waited for), then sets the saved
  // level index to levelNumber (a save request and a notification when it changes).
  void UnloadLogic(int levelNumber);
  // Sets the saved level index to levelNumber again (no change by then), then begins
  // loading build index levelNumber additively (not waited for).
  void LoadLogic(int levelNumber);

 protected:
  void OnCreate() override;

 private:
  bool NamesLevelScene(int buildIndex) const;

  // The buttons may outlive the console; a click must not reach a console that is gone.
  eng::Connection loadClick_;
  eng::Connection showClick_;
};
