// The benchmark binary's entry: registers the game's types, runs every benchmark and prints
// one table: name, time per iteration, and a ratio to the baseline measured in the same run
// (direct calls for the event benchmarks, the 1x frame for the stress frames, whose ideal
// ratio is the load factor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_session.h"
#include "engine/log.h"

namespace {

struct Row {
  std::string name;
  double nanoseconds;  // negative for a spread (a repetition's coefficient of variation)
  double percent = 0.0;
  std::string counters;  // what the run did, e.g. the stress frame's pops per frame
};

// Collects the runs; the table is printed once everything has run.
class TableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        rows.push_back(
            {run.benchmark_name() + " (failed: " + run.error_message + ")", 0.0, 0.0, {}});
        continue;
      }
      // With --benchmark_repetitions the spread is a fraction, not a time. It is read as it
      // stands: the adjusted time would divide it by the aggregate's iteration count, which
      // is the number of repetitions.
      if (run.aggregate_unit == benchmark::StatisticUnit::kPercentage) {
        rows.push_back({run.benchmark_name(), -1.0, run.real_accumulated_time * 100.0, {}});
        continue;
      }
      // The adjusted time is in the run's own unit; the multiplier is that unit per second.
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      double ns = seconds * 1e9;
      // Benchmarks that time a batch (a routine pass, a tween advance) report one item.
      if (auto it = run.counters.find("batch"); it != run.counters.end() && it->second > 0) {
        ns /= it->second;
      }
      std::string counters;
      for (const auto& [name, counter] : run.counters) {
        if (name == "batch") continue;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s%s %.4g", counters.empty() ? "" : ", ",
                      name.c_str(), static_cast<double>(counter.value));
        counters += buffer;
      }
      rows.push_back({run.benchmark_name(), ns, 0.0, std::move(counters)});
    }
  }
  std::vector<Row> rows;
};

// Swallows the log while the benchmarks run (the stress battle's warnings do not belong in
// the table) and only counts it: keeping the lines would allocate in the timed frames.
class CountingLogSink final : public eng::LogSink {
 public:
  CountingLogSink() {
    eng::log::RemoveSink(eng::log::DefaultSink());
    eng::log::AddSink(this);
  }
  ~CountingLogSink() override {
    eng::log::RemoveSink(this);
    eng::log::AddSink(eng::log::DefaultSink());
  }
  CountingLogSink(const CountingLogSink&) = delete;
  CountingLogSink& operator=(const CountingLogSink&) = delete;
  void Write(eng::LogLevel level, std::string_view, const eng::LogContext&) override {
    ++counts[static_cast<int>(level)];
  }
  long counts[3] = {0, 0, 0};  // by LogLevel
};

std::string FormatTime(double ns) {
  char buffer[32];
  if (ns >= 1e6) {
    std::snprintf(buffer, sizeof buffer, "%.3f ms", ns / 1e6);
  } else if (ns >= 1e3) {
    std::snprintf(buffer, sizeof buffer, "%.3f us", ns / 1e3);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f ns", ns);
  }
  return buffer;
}

// The baseline of a row: "Hub.Post/10" and "Event.Raise/10" against "Direct.Call/10";
// "Stress.Frame/4" against "Stress.Frame/1". With repetitions, "Stress.Frame/4_median" goes
// against "Stress.Frame/1_median".
std::string BaselineOf(const std::string& name) {
  const size_t slash = name.find('/');
  if (slash == std::string::npos) return {};
  const std::string family = name.substr(0, slash);
  std::string arg = name.substr(slash + 1);
  std::string aggregate;
  if (const size_t underscore = arg.find('_'); underscore != std::string::npos) {
    aggregate = arg.substr(underscore);
    arg.resize(underscore);
    if (aggregate == "_stddev") return {};  // a spread has no ratio worth reading
  }
  if (family == "Hub.Post" || family == "Event.Raise") return "Direct.Call/" + arg + aggregate;
  if (family == "Stress.Frame" && arg != "1") return "Stress.Frame/1" + aggregate;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterEverything();
  TableReporter reporter;
  long logged[3] = {0, 0, 0};
  {
    CountingLogSink quiet;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::copy(std::begin(quiet.counts), std::end(quiet.counts), logged);
  }

  std::map<std::string, double> times;
  for (const Row& r : reporter.rows) times[r.name] = r.nanoseconds;
  std::printf("%-34s %14s  %s\n", "benchmark", "time/iter", "ratio to baseline");
  for (const Row& r : reporter.rows) {
    if (r.nanoseconds < 0.0) {
      std::printf("%-34s %12.1f %%\n", r.name.c_str(), r.percent);
      continue;
    }
    std::string ratio;
    const std::string base = BaselineOf(r.name);
    auto it = times.find(base);
    if (!base.empty() && it != times.end() && it->second > 0.0) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "%.2fx %s", r.nanoseconds / it->second, base.c_str());
      ratio = buffer;
    }
    if (!r.counters.empty()) ratio += (ratio.empty() ? "(" : "  (") + r.counters + ")";
    std::printf("%-34s %14s  %s\n", r.name.c_str(), FormatTime(r.nanoseconds).c_str(),
                ratio.c_str());
  }
  std::printf("log lines while running: %ld info, %ld warnings, %ld errors\n", logged[0], logged[1],
              logged[2]);
  benchmark::Shutdown();
  return 0;
}
