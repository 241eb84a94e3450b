#include "engine/prefs.h"

#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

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

// --- FilePreferenceStore ----------------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

// Makes the rename itself durable; without it a power cut may bring back the old file.
void SyncDirectory(const fs::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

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

}  // namespace

FilePreferenceStore::FilePreferenceStore(std::filesystem::path dataDir)
    : dir_(std::move(dataDir)), file_(dir_ / "prefs.json") {
  Load();
}

FilePreferenceStore::~FilePreferenceStore() {
  Flush();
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

void FilePreferenceStore::Load() {
  std::FILE* f = std::fopen(file_.c_str(), "rb");
  if (!f) {
    if (errno == ENOENT || errno == ENOTDIR) return;  // first run: nothing saved yet
    MoveAside(std::string("could not be opened (") + std::strerror(errno) + ")");
    return;
  }
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool readFailed = std::ferror(f) != 0;
  const int readErrno = errno;
  std::fclose(f);
  if (readFailed) {
    MoveAside(std::string("could not be read (") + std::strerror(readErrno) + ")");
    return;
  }

  PreferenceMap values;
  std::string problem;
  const bool complete = ParseFile(text, values, problem);
  ReplaceValues(std::move(values));
  if (!complete) MoveAside(problem);
}

bool FilePreferenceStore::ParseFile(std::string_view text, PreferenceMap& values,
                                    std::string& problem) {
  values.clear();
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    problem = "is not valid JSON";
    return false;
  }
  if (!doc.is_object()) {
    problem = "holds no JSON object";
    return false;
  }
  std::vector<std::string> dropped;
  for (const auto& [key, value] : doc.items()) {
    int number = 0;
    if (value.is_string()) {
      values.emplace(key, value.get<std::string>());
    } else if (ReadInt(value, &number)) {
      values.emplace(key, number);
    } else {
      dropped.push_back(key);
    }
  }
  if (dropped.empty()) return true;
  problem = "has members that are neither an int nor a string (";
  for (size_t i = 0; i < dropped.size(); ++i) {
    if (i > 0) problem += ", ";
    problem += '"' + dropped[i] + '"';
  }
  problem += "); kept the other members";
  return false;
}

std::string FilePreferenceStore::FormatFile(const PreferenceMap& values) {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    if (const int* number = std::get_if<int>(&value)) {
      doc[key] = *number;
    } else {
      doc[key] = *std::get_if<std::string>(&value);
    }
  }
  // Replace invalid UTF-8 instead of failing: the game must not stop over a bad string.
  std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  return text;
}

void FilePreferenceStore::MoveAside(const std::string& problem) {
  std::error_code ec;
  fs::path aside = WithSuffix(file_, ".corrupt");
  for (int i = 1; fs::exists(fs::symlink_status(aside, ec)) && i < 1000; ++i) {
    aside = WithSuffix(file_, ".corrupt." + std::to_string(i));
  }
  fs::rename(file_, aside, ec);
  if (ec) {
    log::Error("Prefs: " + file_.string() + " " + problem +
               "; could not move it aside: " + ec.message());
    return;
  }
  log::Error("Prefs: " + file_.string() + " " + problem + "; moved it to " + aside.string());
  // Write what was recovered to a fresh file soon, rather than only at the next change.
  MarkDirty();
}

bool FilePreferenceStore::Persist(const PreferenceMap& values) {
  const std::string text = FormatFile(values);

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

  const fs::path tmp = WithSuffix(file_, ".tmp");
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return fail("could not create " + tmp.string() + " (" + std::strerror(errno) + ")");
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
            ::fsync(::fileno(f)) == 0;
  int err = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    fs::remove(tmp, ec);
    return fail(std::string(std::strerror(err)));
  }
  fs::rename(tmp, file_, ec);
  if (ec) {
    const std::string reason = ec.message();
    fs::remove(tmp, ec);
    return fail(reason);
  }
  SyncDirectory(dir_);
  if (writeFailing_) {
    writeFailing_ = false;
    log::Info("Prefs: " + file_.string() + " is written again");
  }
  return true;
}

}  // namespace eng
