// Stand-ins for the analytics service SDK and the social SDK, with the calls the game makes,
// and the model of the in-game log window that shows what was reported.
//
// The game talks to the interfaces only, so a real SDK binding can replace the stand-ins
// without touching game code. The stand-ins keep every report where a developer can read it:
// the analytics events as JSON lines in a local file and in the engine log. Main thread only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class ProgressionStatus { Start, Complete, Fail };

// "start", "complete" or "fail": the names the event lines carry.
const char* ToString(ProgressionStatus status);

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  // Once, before the first event.
  virtual void Initialize() = 0;
  // A level (or other stage) started, was completed or failed. Up to three progression
  // strings, most general first; empty strings are absent.
  virtual void ProgressionEvent(ProgressionStatus status, std::string_view p1,
                                std::string_view p2 = {}, std::string_view p3 = {}) = 0;
};

class SocialService {
 public:
  virtual ~SocialService() = default;
  virtual bool IsInitialized() const = 0;
  // Starts initialisation; `onInitialized` runs when it is done (it may be empty).
  virtual void Init(std::function<void()> onInitialized) = 0;
  // Tells the service the app came to the foreground; only valid once initialised.
  virtual void ActivateApp() = 0;
};

// One progression event as reported, with the empty strings already left out.
struct ProgressionRecord {
  ProgressionStatus status;
  std::vector<std::string> progression;
  bool operator==(const ProgressionRecord&) const = default;
};

// A progression event as the one JSON line every analytics output writes, keys in this order:
//   {"event":"progression","status":"start","progression":["Game","Level_1"]}
// Bytes that are not UTF-8 are replaced (U+FFFD): a report must never stop the game.
std::string ProgressionLine(const ProgressionRecord& record);

// Appends each event as one compact JSON line to a file and repeats it in the engine log
// with the prefix "Analytics: ":
//   {"event":"init"}
//   {"event":"progression","status":"start","progression":["Game","Level_1"]}
// Each line is flushed at once, so a crash loses no event that was reported before it.
class JsonLinesAnalytics final : public AnalyticsService {
 public:
  // Opens `file` for appending, creating its folder if needed. An empty path means log
  // only; a file that cannot be opened logs one error, then the events go to the log only.
  explicit JsonLinesAnalytics(std::filesystem::path file);
  ~JsonLinesAnalytics() override;
  JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
  JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

  void Initialize() override;
  void ProgressionEvent(ProgressionStatus status, std::string_view p1, std::string_view p2 = {},
                        std::string_view p3 = {}) override;

  // Every progression event reported so far, oldest first.
  const std::vector<ProgressionRecord>& Events() const { return events_; }
  // False when the events go to the log only.
  bool WritesFile() const { return file_ != nullptr; }

 private:
  void WriteLine(const std::string& line);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::vector<ProgressionRecord> events_;
};

// Initialises at once, on the calling thread; counts and logs app activations.
class LocalSocial final : public SocialService {
 public:
  bool IsInitialized() const override { return initialized_; }
  // Marks the service initialised, then calls `onInitialized` before returning.
  void Init(std::function<void()> onInitialized) override;
  // Counts and logs "Social: app activated" at information level; before `Init` it also
  // warns, since a real SDK would drop the call.
  void ActivateApp() override;
  int Activations() const { return activations_; }

 private:
  bool initialized_ = false;
  int activations_ = 0;
};

// One line of the in-game log window. The colour is kept as plain floats so that this
// layer does not depend on the maths types.
struct LogWindowLine {
  std::string key;
  std::string value;
  std::string category;
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
};

// The in-game log window's model: the last `capacity` lines, oldest dropped first.
class LogWindow {
 public:
  static constexpr size_t kDefaultCapacity = 200;

  // A capacity of 0 keeps no lines; they still reach the engine log.
  explicit LogWindow(size_t capacity = kDefaultCapacity);

  // Keeps the line, dropping the oldest when full, and logs "key: value [category]" at
  // information level.
  void Add(std::string key, std::string value, std::string category, float r, float g, float b,
           float a);

  size_t Size() const { return lines_.size(); }
  size_t Capacity() const { return capacity_; }
  // The i-th kept line, 0 being the oldest; i < Size(). Lets the window draw without copying.
  const LogWindowLine& At(size_t i) const { return lines_[(oldest_ + i) % lines_.size()]; }
  // A copy of the kept lines, oldest first.
  std::vector<LogWindowLine> Lines() const;

 private:
  std::vector<LogWindowLine> lines_;  // a ring once full; `oldest_` is its start
  size_t oldest_ = 0;
  size_t capacity_;
};

}  // namespace eng
