#include "engine/analytics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace eng {

const char* ToString(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "start";
    case ProgressionStatus::Complete:
      return "complete";
    case ProgressionStatus::Fail:
      return "fail";
  }
  return "?";
}

std::string ProgressionLine(const ProgressionRecord& record) {
  // Written out in order rather than as an object: a JSON object here keeps its keys sorted,
  // and one kept in insertion order would cost the browser build a second JSON type.
  const auto text = [](const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  return R"({"event":"progression","status":)" + text(ToString(record.status)) +
         R"(,"progression":)" + text(record.progression) + "}";
}

// --- JsonLinesAnalytics -----------------------------------------------------------------------

namespace {

// Makes the folder `file` goes in; why it could not, or empty. The browser build has no file
// system (no file opens there, and the events go to the log), so the page carries no folder
// code.
std::string MakeFolderFor(const std::filesystem::path& file) {
#ifdef __EMSCRIPTEN__
  (void)file;
  return {};
#else
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  return ec ? ec.message() : std::string();
#endif
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file) : path_(std::move(file)) {
  if (path_.empty()) return;
  std::string reason = MakeFolderFor(path_);
  file_ = std::fopen(path_.c_str(), "ab");
  if (file_) return;
  if (reason.empty()) reason = std::strerror(errno);
  log::Error("Analytics: could not open " + path_.string() + " (" + reason +
             "); events go to the log only");
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
  if (file_) std::fclose(file_);
}

void JsonLinesAnalytics::Initialize() {
  WriteLine(R"({"event":"init"})");
}

void JsonLinesAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view p1,
                                          std::string_view p2, std::string_view p3) {
  ProgressionRecord record{status, {}};
  for (std::string_view p : {p1, p2, p3}) {
    if (!p.empty()) record.progression.emplace_back(p);
  }
  WriteLine(ProgressionLine(record));
  events_.push_back(std::move(record));
}

void JsonLinesAnalytics::WriteLine(const std::string& line) {
  if (file_) {
    const bool ok = std::fputs(line.c_str(), file_) >= 0 && std::fputc('\n', file_) != EOF &&
                    std::fflush(file_) == 0;
    if (!ok) {
      // One error, then log only: a full disk would otherwise report at every event.
      log::Error("Analytics: could not write " + path_.string() + " (" + std::strerror(errno) +
                 "); events go to the log only");
      std::fclose(file_);
      file_ = nullptr;
    }
  }
  log::Info("Analytics: " + line);
}

// --- LocalSocial ------------------------------------------------------------------------------

void LocalSocial::Init(std::function<void()> onInitialized) {
  initialized_ = true;  // before the callback, which may well ask
  if (onInitialized) onInitialized();
}

void LocalSocial::ActivateApp() {
  if (!initialized_) log::Warning("Social: app activated before initialisation");
  ++activations_;
  log::Info("Social: app activated");
}

// --- LogWindow --------------------------------------------------------------------------------

LogWindow::LogWindow(size_t capacity) : capacity_(capacity) {
  lines_.reserve(std::min<size_t>(capacity_, 4096));  // no re-allocation while the window fills
}

void LogWindow::Add(std::string key, std::string value, std::string category, float r, float g,
                    float b, float a) {
  log::Info(key + ": " + value + " [" + category + "]");
  if (capacity_ == 0) return;
  LogWindowLine line{std::move(key), std::move(value), std::move(category), r, g, b, a};
  if (lines_.size() < capacity_) {
    lines_.push_back(std::move(line));
    return;
  }
  lines_[oldest_] = std::move(line);
  oldest_ = (oldest_ + 1) % capacity_;
}

std::vector<LogWindowLine> LogWindow::Lines() const {
  std::vector<LogWindowLine> result;
  result.reserve(lines_.size());
  for (size_t i = 0; i < lines_.size(); ++i) result.push_back(At(i));
  return result;
}

}  // namespace eng
