// The engine log: information, warning and error lines, each with an optional context
// object, delivered to every installed sink in the order the sinks were added.
//
// Nothing below the frontends prints directly; everything goes through here so that tests
// can capture what the game said (`MemoryLogSink`) and the frontends can show it.
// Sinks are called synchronously on the main thread. The message view is valid only for
// the duration of the call: copy it if you keep it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

class SceneObject;
class Component;

enum class LogLevel { Info, Warning, Error };

// What a log line refers to, when it refers to something. Either pointer may be null.
struct LogContext {
  const SceneObject* object = nullptr;
  const Component* component = nullptr;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view message, const LogContext& context) = 0;
};

// Writes "[info] message (context name)" lines to stderr. Installed by default.
class StderrLogSink final : public LogSink {
 public:
  void Write(LogLevel level, std::string_view message, const LogContext& context) override;
};

// Keeps every line; tests install one to assert on what was logged.
class MemoryLogSink final : public LogSink {
 public:
  struct Line {
    LogLevel level;
    std::string message;
    LogContext context;
  };
  void Write(LogLevel level, std::string_view message, const LogContext& context) override;
  const std::vector<Line>& Lines() const { return lines_; }
  // Number of lines at `level` whose message equals `message` exactly.
  int Count(LogLevel level, std::string_view message) const;
  int CountAt(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
};

namespace log {
void Info(std::string_view message, LogContext context = {});
void Warning(std::string_view message, LogContext context = {});
void Error(std::string_view message, LogContext context = {});
void Write(LogLevel level, std::string_view message, LogContext context = {});

// Sinks are not owned. The stderr sink is installed at start; remove it to silence stderr.
void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);
LogSink* DefaultSink();
}  // namespace log

// Installs a sink for the lifetime of the scope. With `quiet`, the stderr sink is removed
// for that time too, so that expected errors in tests do not clutter the output.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(bool quiet = true);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  MemoryLogSink& sink() { return sink_; }
  const std::vector<MemoryLogSink::Line>& Lines() const { return sink_.Lines(); }

 private:
  MemoryLogSink sink_;
  bool quiet_;
  bool hadDefault_ = false;
};

const char* ToString(LogLevel level);

}  // namespace eng
