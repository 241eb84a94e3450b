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
#include <vector>

#include "engine/file_calls.h"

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
  // Keeps a copy of `text`, which the game could not read, whole and outside the values (the
  // desktop writes a file next to its preference file), so that the values need hold only a
  // part of it. True with `where` naming the copy; false with `where` saying why there is none.
  virtual bool KeepAside(std::string_view text, std::string& where);
};

using PreferenceValue = std::variant<int, std::string>;
// Ordered so that anything written from it comes out in the same order every time.
using PreferenceMap = std::map<std::string, PreferenceValue, std::less<>>;

// Reads stored preferences: one JSON object, ints as numbers, strings as strings. True when
// every member was read; false with `problem` saying what was wrong (e.g. "is not valid
// JSON") and `values` holding what could be read: a member of another kind (1.5, 1e400, an
// array) or an int out of range is left out, text that is not valid UTF-8 is kept with
// U+FFFD for the bad bytes.
bool ParsePreferences(std::string_view text, PreferenceMap& values, std::string& problem);
// The text for `values` that ParsePreferences reads back as the same values: keys sorted,
// two-space indents and a final newline, or one line with `compact`.
std::string FormatPreferences(const PreferenceMap& values, bool compact = false);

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
  // Keeps the copies in memory, named "copy N" from 1.
  bool KeepAside(std::string_view text, std::string& where) override;
  const std::vector<std::string>& KeptAside() const { return keptAside_; }

 protected:
  bool Persist(const PreferenceMap& values) override;

 private:
  PreferenceMap persisted_;
  std::vector<std::string> keptAside_;
  int saveCount_ = 0;
  int persistCount_ = 0;
};

// Desktop store: one JSON object in `<dataDir>/prefs.json` (FormatPreferences).
//
// One run of the game at a time: the store holds an advisory lock (`flock`) on
// `<dataDir>/instance.lock` for its lifetime. A store that finds the folder in use by another
// process says so in one error line, reads the values and never writes (`FolderInUse`);
// stores of one process share the process's hold.
//
// Reading: a read that fails (EIO, EMFILE, EINTR, ...) is tried three times, 10 ms apart. If
// it still fails, the store starts from no values and never writes over that file in this run
// (one error line), so the next start finds the progress. Only a file that was read whole
// and does not parse is damaged: it is moved aside to `prefs.json.corrupt` (or a numbered
// name) with an error line, and what could be read is kept and written to a fresh file soon.
// A file over kMaxFileSize is not parsed at all: it is moved aside whole. A damaged file that
// cannot be moved aside is not written over in this run either.
//
// Writing goes to a temp file of a name unique to the process, created with
// O_CREAT|O_EXCL|O_NOFOLLOW next to the file, synced, then renamed over it, so a crash leaves
// the old or the new file, never a torn one, and a name planted in the folder is never
// followed. A `prefs.json` that is a symbolic link stays one: the new file goes next to the
// link's target and replaces the target. A failed write (full disk, read-only folder, a file
// size limit) never stops the game: the last good file stays as it was, the values stay dirty
// in memory and the schedule retries one write delay later. Only the first failure of a run
// of failures is logged, with one info line when writing works again.
class FilePreferenceStore final : public BufferedPreferenceStore {
 public:
  // Larger files are not the game's own (its document is under 1 KB) and are not parsed.
  static constexpr size_t kMaxFileSize = size_t{1} << 20;
  static constexpr int kReadTries = 3;
  static constexpr int kReadRetryMs = 10;

  // Takes the folder's lock and loads `<dataDir>/prefs.json` if there is one, creating the
  // folder if needed. Every file operation goes through `calls`.
  explicit FilePreferenceStore(std::filesystem::path dataDir,
                               FileCalls& calls = FileCalls::System());
  // Flushes, so changes made since the last write are not lost, then lets the lock go.
  ~FilePreferenceStore() override;
  FilePreferenceStore(const FilePreferenceStore&) = delete;
  FilePreferenceStore& operator=(const FilePreferenceStore&) = delete;

  const std::filesystem::path& FilePath() const { return file_; }
  // Another process holds the folder: this store never writes.
  bool FolderInUse() const { return lock_ == Lock::Busy; }
  // The file could not be read, or a damaged one could not be moved aside: this store never
  // writes over it.
  bool LeavesFileAlone() const { return leaveFile_; }

  // Writes `text` to `prefs.json.unreadable` (or `.unreadable.N` when taken) next to the
  // preference file, synced.
  bool KeepAside(std::string_view text, std::string& where) override;

  // The user's data folder: `$XDG_DATA_HOME/bubbleride`, else
  // `$HOME/.local/share/bubbleride`, else `./bubbleride-data`. Relative or empty variables
  // are ignored, as the desktop conventions ask.
  static std::filesystem::path DefaultDataDir();

 protected:
  bool Persist(const PreferenceMap& values) override;

 private:
  enum class Lock { None, Held, Busy };
  enum class ReadOutcome { Read, Missing, TooLarge, Failed };

  void TakeLock();
  void ReleaseLock();
  void RemoveLeftoverTempFiles();
  void Load();
  ReadOutcome ReadOnce(std::string& text, std::string& reason);
  void MoveAside(const std::string& problem);
  // Writes all of `text` to a new file at `path` (O_EXCL), synced; false with errno set.
  bool WriteNewFile(const std::filesystem::path& path, std::string_view text);

  FileCalls& calls_;
  std::filesystem::path dir_;
  std::filesystem::path file_;
  Lock lock_ = Lock::None;
  bool leaveFile_ = false;
  bool writeFailing_ = false;  // the last write failed and was logged
};

}  // namespace eng
