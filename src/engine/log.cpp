/*
 * Hands each log line to every sink in one shared list, before the logging call returns. `Info`,
 * `Warning` and `Error` all go through `log::Write`, which walks the list held by `Sinks`.
 * `ScopedLogCapture` changes that same list for its lifetime and restores it afterwards. The list
 * has no lock, so its users must stay on one thread.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstdio>

#include "engine/scene_object.h"

namespace eng {
namespace {

StderrLogSink g_stderrSink;

std::vector<LogSink*>& Sinks() {
  // Built on the first call, so the list is ready even for code that logs during static
  // initialisation.
  static std::vector<LogSink*> sinks{&g_stderrSink};
  return sinks;
}

}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

void StderrLogSink::Write(LogLevel level, std::string_view message, const LogContext& context) {
  const SceneObject* object = context.object;
  // An explicit object wins; otherwise the component's scene object is named, if it has one.
  if (!object && context.component) object = context.component->sceneObjectOrNull();
  if (object) {
    // The precision bounds the print, since a string view need not end in a null.
    std::fprintf(stderr, "[%s] %.*s (%s)\n", ToString(level), static_cast<int>(message.size()),
                 message.data(), object->name().c_str());
  } else {
    std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(message.size()),
                 message.data());
  }
}

void MemoryLogSink::Write(LogLevel level, std::string_view message, const LogContext& context) {
  // The text is copied, but the context keeps plain pointers that do not hold their objects alive.
  lines_.push_back({level, std::string(message), context});
}

int MemoryLogSink::Count(LogLevel level, std::string_view message) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.level == level && l.message == message;
  }));
}

int MemoryLogSink::CountAt(LogLevel level) const {
  return static_cast<int>(
      std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.level == level; }));
}

namespace log {

void Write(LogLevel level, std::string_view message, LogContext context) {
  // A sink may add or remove sinks while it writes; walk a stable count.
  auto& sinks = Sinks();
  // An index stays usable when a sink's `AddSink` call reallocates the vector, where an iterator
  // would not.
  for (size_t i = 0; i < sinks.size(); ++i) sinks[i]->Write(level, message, context);
}

void Info(std::string_view message, LogContext context) {
  Write(LogLevel::Info, message, context);
}
void Warning(std::string_view message, LogContext context) {
  Write(LogLevel::Warning, message, context);
}
void Error(std::string_view message, LogContext context) {
  Write(LogLevel::Error, message, context);
}

void AddSink(LogSink* sink) {
  auto& sinks = Sinks();
  // Adding a sink twice has no effect, so it does not get lines twice.
  if (std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) sinks.push_back(sink);
}

void RemoveSink(LogSink* sink) {
  auto& sinks = Sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

LogSink* DefaultSink() {
  return &g_stderrSink;
}

}  // namespace log

ScopedLogCapture::ScopedLogCapture(bool quiet) : quiet_(quiet) {
  auto& sinks = Sinks();
  // Must be noted before the removal below. A quiet capture nested in another finds no default
  // sink and so does not bring it back early.
  hadDefault_ = std::find(sinks.begin(), sinks.end(), log::DefaultSink()) != sinks.end();
  if (quiet_) log::RemoveSink(log::DefaultSink());
  log::AddSink(&sink_);
}

ScopedLogCapture::~ScopedLogCapture() {
  log::RemoveSink(&sink_);
  if (quiet_ && hadDefault_) {
    // Put the default sink back in front, where it started.
    auto& sinks = Sinks();
    sinks.insert(sinks.begin(), log::DefaultSink());
  }
}

}  // namespace eng
