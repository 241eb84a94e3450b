#include "engine/prefs.h"

#include <unistd.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "engine/json_text.h"
#include "engine/log.h"

namespace eng {

// --- BufferedPreferenceStore ------------------------------------------------------------------

int BufferedPreferenceStore::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* value = std::get_if<int>(&it->second);
  return value ? *value : defaultValue;
}

void BufferedPreferenceStore::SetInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    const int* old = std::get_if<int>(&it->second);
    if (old && *old == value) return;  // the same value is no change and costs no write
    it->second = value;
  }
  MarkDirty();
}

std::string BufferedPreferenceStore::GetString(std::string_view key,
                                               std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string(defaultValue);
}

void BufferedPreferenceStore::SetString(std::string_view key, std::string_view value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::string(value));
  } else {
    std::string* old = std::get_if<std::string>(&it->second);
    if (old && *old == value) return;
    if (old) {
      old->assign(value);  // in place: a save in a battle reuses the text's memory
    } else {
      it->second = std::string(value);
    }
  }
  MarkDirty();
}

bool BufferedPreferenceStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void BufferedPreferenceStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  MarkDirty();
}

void BufferedPreferenceStore::Save() {
  PersistNow();
}

void BufferedPreferenceStore::Tick(float dt) {
  if (!dirty_) return;
  // Later changes do not postpone the write: the delay runs from the first unsaved one.
  if (dt > 0.0f) sinceFirstChange_ += dt;  // also rejects NaN
  if (sinceFirstChange_ >= kWriteDelay) PersistNow();
}

void BufferedPreferenceStore::Flush() {
  if (dirty_) PersistNow();
}

void BufferedPreferenceStore::MarkDirty() {
  if (dirty_) return;
  dirty_ = true;
  sinceFirstChange_ = 0.0f;
}

void BufferedPreferenceStore::PersistNow() {
  // On failure the dirty flag stays as it was and the delay starts over, so a broken disk
  // costs one attempt per delay rather than one per frame.
  if (Persist(values_)) dirty_ = false;
  sinceFirstChange_ = 0.0f;
}

// --- MemoryPreferenceStore --------------------------------------------------------------------

void MemoryPreferenceStore::Save() {
  ++saveCount_;
  BufferedPreferenceStore::Save();
}

bool MemoryPreferenceStore::Persist(const PreferenceMap& values) {
  ++persistCount_;
  persisted_ = values;
  return true;
}

bool PreferenceStore::KeepAside(std::string_view, std::string& where) {
  where = "this store keeps no copies";
  return false;
}

bool MemoryPreferenceStore::KeepAside(std::string_view text, std::string& where) {
  keptAside_.emplace_back(text);
  where = "copy " + std::to_string(keptAside_.size());
  return true;
}

// --- The stored text --------------------------------------------------------------------------

namespace {

bool ReadInt(const nlohmann::json& value, int* out) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(INT_MAX)) return false;
    *out = static_cast<int>(v);
    return true;
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
  }
  return false;
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += ", ";
    list += '"' + names[i] + '"';
  }
  return list;
}

}  // namespace

bool ParsePreferences(std::string_view text, PreferenceMap& values, std::string& problem) {
  values.clear();
  std::string error;
  const nlohmann::json doc = ReadJson(text, error);
  if (doc.is_discarded()) {
    problem = "is not valid JSON (" + error + ")";
    return false;
  }
  if (!doc.is_object()) {
    problem = "holds no JSON object";
    return false;
  }
  std::vector<std::string> dropped;
  std::vector<std::string> badText;
  for (const auto& [rawKey, value] : doc.items()) {
    std::string key = ValidUtf8(rawKey);
    int number = 0;
    if (value.is_string()) {
      const std::string& raw = value.get_ref<const std::string&>();
      if (key != rawKey || !IsValidUtf8(raw)) badText.push_back(key);
      values.insert_or_assign(std::move(key), ValidUtf8(raw));
    } else if (ReadInt(value, &number)) {
      if (key != rawKey) badText.push_back(key);
      values.insert_or_assign(std::move(key), number);
    } else {
      dropped.push_back(ValidUtf8(rawKey));
    }
  }
  if (dropped.empty() && badText.empty()) return true;
  problem.clear();
  if (!dropped.empty()) {
    problem = "has members that are neither an int nor a string (" + QuotedList(dropped) + ")";
  }
  if (!badText.empty()) {
    if (!problem.empty()) problem += " and ";
    problem += "has text that is not valid UTF-8 (" + QuotedList(badText) + ")";
  }
  problem += "; kept the other members";
  return false;
}

std::string FormatPreferences(const PreferenceMap& values, bool compact) {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    if (const int* number = std::get_if<int>(&value)) {
      doc[key] = *number;
    } else {
      doc[key] = *std::get_if<std::string>(&value);
    }
  }
  // Replace invalid UTF-8 instead of failing: the game must not stop over a bad string.
  std::string text =
      doc.dump(compact ? -1 : 2, ' ', false, nlohmann::json::error_handler_t::replace);
  if (!compact) text += '\n';
  return text;
}

// --- FilePreferenceStore ----------------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

std::string Reason(int err) {
  return std::strerror(err);
}

// Makes the rename itself durable; without it a power cut may bring back the old file.
void SyncDirectory(const fs::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The folder locks this process holds, by lock file: stores of one process share a hold.
struct HeldLock {
  int fd = -1;
  int stores = 0;
  FileCalls* calls = nullptr;
};
std::map<std::string, HeldLock>& HeldLocks() {
  static std::map<std::string, HeldLock> locks;
  return locks;
}

fs::path LockFile(const fs::path& dir) {
  return dir / "instance.lock";
}

std::string LockKey(const fs::path& dir) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(LockFile(dir), ec);
  return ec ? LockFile(dir).string() : canonical.string();
}

// A temp file name no other process uses: the process id and a count of this process's temp
// files. A leftover of the same name (a killed process of the same id) is skipped by O_EXCL.
fs::path TempName(const fs::path& target) {
  static unsigned serial = 0;
  return WithSuffix(target,
                    "." + std::to_string(::getpid()) + "." + std::to_string(++serial) + ".tmp");
}

bool IsTempName(const std::string& name, const std::string& file) {
  if (name == file + ".tmp") return true;  // the single name of older builds
  return name.size() > file.size() + 5 && name.compare(0, file.size() + 1, file + ".") == 0 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Where a write of `file` must land: the file itself, or the final target of the symbolic
// link it is, so that the link stays a link.
bool WriteTarget(const fs::path& file, fs::path& target, std::string& reason) {
  target = file;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return true;
    const fs::path to = fs::read_symlink(target, ec);
    if (ec) {
      reason = "could not read the link " + target.string() + " (" + ec.message() + ")";
      return false;
    }
    target = (to.is_absolute() ? to : target.parent_path() / to).lexically_normal();
  }
  reason = "the links from " + file.string() + " go round in a loop";
  return false;
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(std::filesystem::path dataDir, FileCalls& calls)
    : calls_(calls), dir_(std::move(dataDir)), file_(dir_ / "prefs.json") {
  TakeLock();
  Load();
}

FilePreferenceStore::~FilePreferenceStore() {
  Flush();
  ReleaseLock();
}

std::filesystem::path FilePreferenceStore::DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "bubbleride";
  const char* home = std::getenv("HOME");
  if (home && *home && fs::path(home).is_absolute()) {
    return fs::path(home) / ".local" / "share" / "bubbleride";
  }
  return fs::path(".") / "bubbleride-data";
}

void FilePreferenceStore::TakeLock() {
  std::error_code ec;
  if (!dir_.empty()) fs::create_directories(dir_, ec);
  const std::string key = LockKey(dir_);
  auto& held = HeldLocks();
  if (auto it = held.find(key); it != held.end()) {
    ++it->second.stores;
    lock_ = Lock::Held;
    return;
  }
  // No folder (yet) to lock: the first write tries again.
  const int fd =
      calls_.Open(LockFile(dir_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return;
  if (calls_.Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    calls_.Close(fd);
    if (err != EWOULDBLOCK) return;
    lock_ = Lock::Busy;
    log::Error("Prefs: the data folder " + dir_.string() +
               " is in use by another run of the game; this one plays on without saving");
    return;
  }
  held.emplace(key, HeldLock{fd, 1, &calls_});
  lock_ = Lock::Held;
  RemoveLeftoverTempFiles();
}

void FilePreferenceStore::ReleaseLock() {
  if (lock_ != Lock::Held) return;
  auto& held = HeldLocks();
  auto it = held.find(LockKey(dir_));
  if (it == held.end()) return;
  if (--it->second.stores > 0) return;
  it->second.calls->Close(it->second.fd);  // closing the last descriptor lets the lock go
  held.erase(it);
}

// Temp files of runs that were killed in the middle of a write: with the lock held no other
// run is writing one, so they are garbage. Folders and other odd entries are left alone.
void FilePreferenceStore::RemoveLeftoverTempFiles() {
  std::error_code ec;
  const std::string file = file_.filename().string();
  for (fs::directory_iterator it(dir_.empty() ? fs::path(".") : dir_, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!IsTempName(it->path().filename().string(), file)) continue;
    std::error_code typeEc;
    const fs::file_status status = it->symlink_status(typeEc);
    if (fs::is_regular_file(status) || fs::is_symlink(status)) fs::remove(it->path(), typeEc);
  }
}

FilePreferenceStore::ReadOutcome FilePreferenceStore::ReadOnce(std::string& text,
                                                               std::string& reason) {
  text.clear();
  // Non-blocking, so that a pipe planted under the name cannot hang the start.
  const int fd = calls_.Open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadOutcome::Missing;  // nothing saved yet
    reason = "could not be opened (" + Reason(errno) + ")";
    return ReadOutcome::Failed;
  }
  ReadOutcome outcome = ReadOutcome::Read;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    reason = "could not be read (" + Reason(errno) + ")";
    outcome = ReadOutcome::Failed;
  } else if (!S_ISREG(st.st_mode)) {
    reason = "is not a regular file";
    outcome = ReadOutcome::Failed;
  } else if (static_cast<unsigned long long>(st.st_size) > kMaxFileSize) {
    reason = "is larger than 1 MB (" + std::to_string(st.st_size) + " bytes) and was not read";
    outcome = ReadOutcome::TooLarge;
  } else {
    char buffer[16384];
    for (;;) {
      const ssize_t n = calls_.Read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        reason = "could not be read (" + Reason(errno) + ")";
        outcome = ReadOutcome::Failed;
        break;
      }
      text.append(buffer, static_cast<size_t>(n));
      if (text.size() > kMaxFileSize) {  // it grew while being read
        reason = "is larger than 1 MB and was not read";
        outcome = ReadOutcome::TooLarge;
        break;
      }
    }
  }
  calls_.Close(fd);
  if (outcome != ReadOutcome::Read) text.clear();
  return outcome;
}

void FilePreferenceStore::Load() {
  std::string text;
  std::string reason;
  ReadOutcome outcome = ReadOutcome::Failed;
  for (int attempt = 1; attempt <= kReadTries; ++attempt) {
    outcome = ReadOnce(text, reason);
    if (outcome != ReadOutcome::Failed) break;
    // A busy disk or a moment without free descriptors passes; a damaged file does not.
    if (attempt < kReadTries) std::this_thread::sleep_for(std::chrono::milliseconds(kReadRetryMs));
  }
  switch (outcome) {
    case ReadOutcome::Missing:
      return;
    case ReadOutcome::Failed:
      leaveFile_ = true;
      log::Error("Prefs: " + file_.string() + " " + reason + " after " +
                 std::to_string(kReadTries) +
                 " tries; playing on with the defaults, and this run does not write over it");
      return;
    case ReadOutcome::TooLarge:
      MoveAside(reason);
      return;
    case ReadOutcome::Read:
      break;
  }
  PreferenceMap values;
  std::string problem;
  const bool complete = ParsePreferences(text, values, problem);
  ReplaceValues(std::move(values));
  if (!complete) MoveAside(problem);
}

void FilePreferenceStore::MoveAside(const std::string& problem) {
  if (lock_ == Lock::Busy) {
    // The other run owns the file; it deals with the damage.
    log::Error("Prefs: " + file_.string() + " " + problem);
    return;
  }
  fs::path target;
  std::string linkProblem;
  std::error_code ec;
  if (!WriteTarget(file_, target, linkProblem)) {
    ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  } else {
    fs::path aside = WithSuffix(target, ".corrupt");
    for (int i = 1; fs::exists(fs::symlink_status(aside, ec)) && i < 1000; ++i) {
      aside = WithSuffix(target, ".corrupt." + std::to_string(i));
    }
    if (calls_.Rename(target.c_str(), aside.c_str()) == 0) {
      log::Error("Prefs: " + file_.string() + " " + problem + "; moved it to " + aside.string());
      // Write what was recovered to a fresh file soon, rather than only at the next change.
      MarkDirty();
      return;
    }
    ec = std::error_code(errno, std::generic_category());
  }
  leaveFile_ = true;  // writing now would destroy the only copy
  log::Error("Prefs: " + file_.string() + " " + problem + "; could not move it aside (" +
             (linkProblem.empty() ? ec.message() : linkProblem) +
             "), so this run does not write over it");
}

bool FilePreferenceStore::WriteNewFile(const fs::path& path, std::string_view text) {
  const int fd =
      calls_.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = calls_.Write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (ok && calls_.Fsync(fd) != 0) ok = false;
  int err = errno;
  if (calls_.Close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(path.c_str());
    errno = err;
  }
  return ok;
}

bool FilePreferenceStore::KeepAside(std::string_view text, std::string& where) {
  if (lock_ == Lock::Busy) {
    where = "the data folder is in use by another run of the game";
    return false;
  }
  for (int n = 0; n < 1000; ++n) {
    const fs::path path =
        WithSuffix(file_, n == 0 ? ".unreadable" : ".unreadable." + std::to_string(n));
    if (WriteNewFile(path, text)) {
      SyncDirectory(dir_);
      where = path.string();
      return true;
    }
    if (errno != EEXIST) {
      where = "could not write " + path.string() + " (" + Reason(errno) + ")";
      return false;
    }
  }
  where = "every name for the copy is taken";
  return false;
}

bool FilePreferenceStore::Persist(const PreferenceMap& values) {
  // Said once when it was found; the values stay dirty, as nothing reached storage.
  if (lock_ == Lock::Busy || leaveFile_) return false;

  auto fail = [&](const std::string& reason) {
    // The schedule retries about once a second; one line per run of failures is enough.
    if (!writeFailing_) {
      log::Error("Prefs: could not write " + file_.string() + ": " + reason +
                 "; the last saved file is kept and the write is retried about once a second");
    }
    writeFailing_ = true;
    return false;
  };
  std::error_code ec;
  if (!dir_.empty()) {
    fs::create_directories(dir_, ec);
    if (ec) return fail("could not create " + dir_.string() + " (" + ec.message() + ")");
  }
  if (lock_ == Lock::None) {
    TakeLock();  // the folder may exist only now
    if (lock_ == Lock::Busy) return false;
  }

  fs::path target;
  std::string reason;
  if (!WriteTarget(file_, target, reason)) return fail(reason);
  const std::string text = FormatPreferences(values);
  fs::path tmp;
  bool written = false;
  // A name of this process's own is taken only by a leftover of a killed process of the same
  // id; the next count is free.
  for (int attempt = 0; attempt < 16 && !written; ++attempt) {
    tmp = TempName(target);
    written = WriteNewFile(tmp, text);
    if (!written && errno != EEXIST) break;
  }
  if (!written) return fail(Reason(errno));
  if (calls_.Rename(tmp.c_str(), target.c_str()) != 0) {
    const std::string why = Reason(errno);
    ::unlink(tmp.c_str());
    return fail(why);
  }
  SyncDirectory(target.parent_path());
  if (writeFailing_) {
    writeFailing_ = false;
    log::Info("Prefs: " + file_.string() + " is written again");
  }
  return true;
}

}  // namespace eng
