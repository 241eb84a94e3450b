// The platform's key-value preference store: small values the game keeps between runs
// (the saved game document, the analytics level counter).
//
// Every key holds either an int or a string; the two are separate kinds, so reading a key as
// the other kind gives the default, as if it were absent. Writes stay in memory and reach
// storage on the store's own schedule: within about a second of the first unsaved change
// (driven by `Tick`), at once on `Save`, and on `Flush` when the game quits. Nothing is
// written while nothing changed. Main thread only; nothing here throws.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  // The int under `key`, or `defaultValue` when the key is absent or holds a string.
  virtual int GetInt(std::string_view key, int defaultValue) const = 0;
  // Stores an int, replacing whatever the key held (of either kind).
  virtual void SetInt(std::string_view key, int value) = 0;
  // The string under `key`, or `defaultValue` when the key is absent or holds an int.
  virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
  // Stores a string, replacing whatever the key held (of either kind).
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  // True when the key holds a value of either kind.
  virtual bool HasKey(std::string_view key) const = 0;
  // Removes the key; an absent key is no change.
  virtual void DeleteKey(std::string_view key) = 0;
  // Writes every value to storage now, changed or not.
  virtual void Save() = 0;
  // Called once per frame by the world with the real frame time in seconds: persists changed
  // values on the store's own schedule (within about a second of the change).
  virtual void Tick(float dt) = 0;
  // The game quits: persist whatever changed.
  virtual void Flush() = 0;
};

using PreferenceValue = std::variant<int, std::string>;
// Ordered so that anything written from it comes out in the same order every time.
using PreferenceMap = std::map<std::string, PreferenceValue, std::less<>>;

// The values in memory and the write-behind schedule shared by the concrete stores; a
// subclass only says how a snapshot reaches storage.
class BufferedPreferenceStore : public PreferenceStore {
 public:
  // Seconds of accumulated frame time between the first unsaved change and the write.
  static constexpr float kWriteDelay = 1.0f;

  int GetInt(std::string_view key, int defaultValue) const override;
  void SetInt(std::string_view key, int value) override;
  std::string GetString(std::string_view key, std::string_view defaultValue) const override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void Save() override;
  void Tick(float dt) override;
  void Flush() override;

  // True while some change has not reached storage (also after a failed write).
  bool IsDirty() const { return dirty_; }
  const PreferenceMap& Values() const { return values_; }

 protected:
  // Writes all of `values` to storage. Returning false keeps them dirty; the schedule retries
  // one write delay later.
  virtual bool Persist(const PreferenceMap& values) = 0;
  // For loading: replaces the values without scheduling a write.
  void ReplaceValues(PreferenceMap values) { values_ = std::move(values); }
  // Schedules a write although no value changed (e.g. storage was found damaged).
  void MarkDirty();

 private:
  void PersistNow();

  PreferenceMap values_;
  bool dirty_ = false;
  float sinceFirstChange_ = 0.0f;
};

// Keeps values in memory only; tests use it to see when, and what, would have been written.
class MemoryPreferenceStore final : public BufferedPreferenceStore {
 public:
  void Save() override;
  // Explicit `Save` calls.
  int SaveCount() const { return saveCount_; }
  // Writes of any origin: explicit, scheduled or at flush.
  int PersistCount() const { return persistCount_; }
  // A copy of the values as of the last write: what "storage" holds.
  const PreferenceMap& Persisted() const { return persisted_; }

 protected:
  bool Persist(const PreferenceMap& values) override;

 private:
  PreferenceMap persisted_;
  int saveCount_ = 0;
  int persistCount_ = 0;
};

// Desktop store: one JSON object in `<dataDir>/prefs.json`, ints as numbers, strings as
// strings, keys in sorted order. A write goes to `prefs.json.tmp`, is synced, then renamed
// over the old file, so a crash leaves either the old or the new file, never a torn one.
// A file that cannot be read fully is moved aside to `prefs.json.corrupt` (or a numbered
// name) with an error in the log; whatever members could be read are kept and rewritten.
// A failed write (full disk, read-only folder) never stops the game: the last good file
// stays as it was, the values stay dirty in memory and the schedule retries one write delay
// later. Only the first failure of a run of failures is logged, with one info line when
// writing works again, so a broken disk does not flood the log.
class FilePreferenceStore final : public BufferedPreferenceStore {
 public:
  // Reads the text of a preference file into `values`. True when every member was read;
  // false with `problem` saying what was wrong (e.g. "is not valid JSON"), and `values`
  // holding the members that could be read.
  static bool ParseFile(std::string_view text, PreferenceMap& values, std::string& problem);
  // The file's text for `values`: what ParseFile reads back as the same values.
  static std::string FormatFile(const PreferenceMap& values);

  // Loads `<dataDir>/prefs.json` if there is one. The folder is created at the first write.
  explicit FilePreferenceStore(std::filesystem::path dataDir);
  // Flushes, so changes made since the last write are not lost.
  ~FilePreferenceStore() override;
  FilePreferenceStore(const FilePreferenceStore&) = delete;
  FilePreferenceStore& operator=(const FilePreferenceStore&) = delete;

  const std::filesystem::path& FilePath() const { return file_; }

  // The user's data folder: `$XDG_DATA_HOME/bubbleride`, else
  // `$HOME/.local/share/bubbleride`, else `./bubbleride-data`. Relative or empty variables
  // are ignored, as the desktop conventions ask.
  static std::filesystem::path DefaultDataDir();

 protected:
  bool Persist(const PreferenceMap& values) override;

 private:
  void Load();
  void MoveAside(const std::string& problem);

  std::filesystem::path dir_;
  std::filesystem::path file_;
  bool writeFailing_ = false;  // the last write failed and was logged
};

}  // namespace eng
