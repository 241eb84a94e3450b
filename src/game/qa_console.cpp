/*
 * Turns a typed number into a direct scene change. The load button runs LoadLevel, which parses
 * the field, hides the panel, checks the number against the build list and only then calls
 * UnloadLogic and LoadLogic. The unload and the load are begun back to back, with no wait between
 * them.
 */
#include "game/qa_console.h"

#include <charconv>
#include <string>
#include <string_view>

#include "core/save_load_system.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/world.h"

namespace {
using Handler = eng::Delegate<void()>;

// Unlike std::isspace, this ignores the locale and is defined for negative char values.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The typed text as a decimal integer: blanks around it and a sign are allowed; anything
// else, an overflow included, gives 0.
int ParseLevelNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus but not a plus.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Stopping short of the end means stray characters: "12a" halts at the a and gives 0. Empty text
  // gives 0 through ec.
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}
}  // namespace

void QAConsole::OnCreate() {
  // A button that is not set is passed over, and the other still gets its handler.
  if (eng::ui::Button* load = loadLevelButton.get()) {
    loadClick_ = load->onClick.Connect(Handler::Bind<&QAConsole::LoadLevel>(this));
  }
  if (eng::ui::Button* show = showQAConsoleButton.get()) {
    showClick_ = show->onClick.Connect(Handler::Bind<&QAConsole::OpenConsole>(this));
  }
}

void QAConsole::OpenConsole() {
  isOpen = !isOpen;
  if (eng::SceneObject* panel = qaPanel.get()) panel->SetActive(isOpen);
}

void QAConsole::LoadLevel() {
  const eng::ui::InputField* field = levelInputField.get();
  // A missing field reads as empty text, which parses to 0 and is refused below.
  const int n = ParseLevelNumber(field ? std::string_view(field->text) : std::string_view());
  isOpen = false;
  if (eng::SceneObject* panel = qaPanel.get()) panel->SetActive(false);
  if (!NamesLevelScene(n)) {
    eng::log::Warning("QAConsole: no level scene with build index " + std::to_string(n),
                      {&sceneObject(), this});
    return;
  }
  // UnloadLogic finds the old level by its loaded position, so it must look before the new scene
  // can take that place.
  UnloadLogic(n);
  LoadLogic(n);
}

void QAConsole::UnloadLogic(int levelNumber) {
  eng::SceneManager& scenes = world().sceneManager();
  if (eng::Scene* level = scenes.GetSceneAt(1)) scenes.UnloadSceneAsync(*level);
  SLS::Data().Game.Level.SetValue(levelNumber);
}

void QAConsole::LoadLogic(int levelNumber) {
  SLS::Data().Game.Level.SetValue(levelNumber);
  world().sceneManager().LoadSceneAsync(levelNumber);
}

// With four scenes in the build list, 1 to 3 pass and 0 and 4 do not.
bool QAConsole::NamesLevelScene(int buildIndex) const {
  return buildIndex >= 1 && buildIndex < world().sceneManager().buildSceneCount();
}
