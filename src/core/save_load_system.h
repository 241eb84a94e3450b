// The save system: loads the saved tree when it is created and writes it back under the
// preference key "Data", at most once per save window.
//
// Throttling from the leading edge: the first save request after a quiet period writes at
// once and opens a window of `saveDelay` seconds of game time; requests inside the window
// set `needSave` and are written together when it closes, which opens the next window.
// With `saveDelay` <= 0 every request writes at once. `SaveData()` (and so `SLS::Save()`)
// writes now even inside a window, and starts one more window routine; while two run, both
// count the shared `delay` down, so the window closes sooner.
//
// The document is handed to the preference store, which persists it on its own schedule.
// When the game quits, a save pending in the open window is written first, so the last
// coins are never lost.
//
// Text under "Data" that is not the document (not JSON, no root object, members of the
// wrong type) is not fatal: what can be read is read, the rest keeps its defaults, an
// error line says what was wrong, and the original text is kept under "Data.unreadable"
// (or "Data.unreadable.N" when that key holds different text) so nothing is lost. A text
// over kMaxUnreadableBytes is kept there only in part, and whole, once, in a copy outside
// the values (PreferenceStore::KeepAside: a file next to the desktop's preference file).
//
// Created before every other component of its scene (kCreationOrder), so that the tree
// exists when the others are created. Its object survives scene loads.
#pragma once

#include <memory>
#include <string>

#include "core/save_data.h"
#include "core/singleton.h"
#include "engine/component.h"
#include "engine/tracked.h"

class SaveLoadSystem : public eng::Component {
  BR_COMPONENT(SaveLoadSystem)

 public:
  static constexpr int kCreationOrder = -200;
  static constexpr const char* DataKey = "Data";
  static constexpr const char* UnreadableKey = "Data.unreadable";
  static constexpr size_t kMaxUnreadableBytes = 64 * 1024;

  float saveDelay = 1.f;  // designer: length of the save window, seconds
  static void DescribeFields(eng::Fields<SaveLoadSystem>& f) {
    f.Add<&SaveLoadSystem::saveDelay>("saveDelay");
  }

  static SaveLoadSystem* Instance() { return RegisteredInstance<SaveLoadSystem>(); }

  // Null until the system has been created.
  SaveLoadData* Data() const { return data_.get(); }

  // Asks for a save: now, or at the end of the open window.
  void Save();
  // Writes the tree now and opens a new save window.
  void SaveData();

  float delay = 0.f;      // time left in the open window; <= 0: none open
  bool needSave = false;  // a request arrived while a window was open

 protected:
  void OnCreate() override;
  void OnQuit() override;

 private:
  void Load();
  void KeepUnreadable(const std::string& text);
  eng::Routine SaveWindow();

  std::unique_ptr<SaveLoadData> data_;
  std::string written_;  // the last document written, its memory reused by the next
};

// The static entry to the saved tree.
struct SLS {
  // The tree of the registered save system. Only valid once it has been created, which
  // every component can rely on from its own created hook on.
  static SaveLoadData& Data() { return *SaveLoadSystem::Instance()->Data(); }
  // Writes the tree now (for changes that bypass a value setter).
  static void Save() { SaveLoadSystem::Instance()->SaveData(); }
};
