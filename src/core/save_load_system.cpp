/*
 * Keeps the saved tree in memory and moves it to and from the preference store. Creation registers
 * the instance and loads the tree; later requests pass through Save, which either writes through
 * SaveData or leaves `needSave` for the SaveWindow routine to pick up. `delay` and `needSave` are
 * the state these share.
 */
#include "core/save_load_system.h"

#include <string>

#include "core/save_document.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene_object.h"
#include "engine/world.h"

// Called by StoredValue::SetValue. Without a registered system the value still changes, but
// nothing is written.
void save_detail::RequestSave() {
  if (SaveLoadSystem* s = SaveLoadSystem::Instance()) s->Save();
}

void SaveLoadSystem::OnCreate() {
  RegisterFirstInstance(this);
  Load();
  sceneObject().SetSurvivesSceneLoads(true);
}

void SaveLoadSystem::Load() {
  // The default tree is made before the text is looked at, so Data() is not null even when nothing
  // was stored.
  data_ = std::make_unique<SaveLoadData>();
  const std::string text = world().Prefs().GetString(DataKey, "");
  if (text.empty()) return;

  const SaveDocument::ReadResult result = SaveDocument::Read(text, *data_);
  if (result.ok()) return;
  if (!result.parsed) {
    eng::log::Error("Saved data under \"Data\" is not a JSON object; starting from the defaults",
                    {nullptr, this});
  } else {
    std::string message = "Saved data under \"Data\" has unreadable members, kept at defaults:";
    for (const std::string& p : result.problems) message += " " + p + ";";
    eng::log::Error(message, {nullptr, this});
  }
  KeepUnreadable(text);
}

void SaveLoadSystem::KeepUnreadable(const std::string& text) {
  eng::PreferenceStore& prefs = world().Prefs();
  // The store writes valid UTF-8 only, so compare and cut the text in that form: a copy kept
  // in an earlier run then reads back the same.
  const std::string whole = eng::ValidUtf8(text);
  const std::string_view head = eng::Utf8Prefix(whole, kMaxUnreadableBytes);
  std::string key = UnreadableKey;
  for (int n = 1; prefs.HasKey(key); ++n) {
    const std::string held = prefs.GetString(key, "");
    // An earlier run may have kept either the cut or the whole text. A match with either ends the
    // search, so the same damage met again adds no further key.
    if (held == head || held == whole) {
      eng::log::Error("The unreadable saved text is kept under \"" + key + "\"", {nullptr, this});
      return;
    }
    key = std::string(UnreadableKey) + "." + std::to_string(n);
  }
  std::string where;
  if (head.size() == whole.size()) {
    prefs.SetString(key, whole);
    eng::log::Error("The unreadable saved text is kept under \"" + key + "\"", {nullptr, this});
  } else if (prefs.KeepAside(text, where)) {
    // A huge text in the store would be rewritten at every save.
    prefs.SetString(key, head);
    eng::log::Error("The unreadable saved text is kept under \"" + key + "\" (its first " +
                        std::to_string(head.size()) + " bytes) and whole in " + where,
                    {nullptr, this});
  } else {
    prefs.SetString(key, whole);
    eng::log::Error("The unreadable saved text is kept under \"" + key +
                        "\" (no copy of it could be made: " + where + ")",
                    {nullptr, this});
  }
  // The next SaveData replaces the text under DataKey, so the kept copy is saved right away.
  prefs.Save();
}

void SaveLoadSystem::Save() {
  if (delay > 0.f) {
    needSave = true;
  } else {
    SaveData();
  }
}

void SaveLoadSystem::SaveData() {
  if (!data_) return;
  SaveDocument::Write(*data_, written_);
  world().Prefs().SetString(DataKey, written_);
  needSave = false;
  // `needSave` is cleared before the window opens, so only requests made after this write can
  // cause another.
  StartRoutine(SaveWindow());
}

eng::Routine SaveLoadSystem::SaveWindow() {
  delay = saveDelay;
  while (delay > 0.f) {
    co_await eng::NextFrame{};
    // With a delay of 1 and frames of 0.4 seconds, the window closes on the third frame, at -0.2.
    delay -= world().deltaTime();
  }
  delay = 0.f;
  if (needSave) SaveData();
}

void SaveLoadSystem::OnQuit() {
  if (needSave) {
    // Writes directly, since SaveData would also start a new window routine.
    world().Prefs().SetString(DataKey, SaveDocument::Write(*data_));
    needSave = false;
  }
}
