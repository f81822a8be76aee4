// Event-log throughput: events written per second through AppLogger::event + flush, against the
// same lines appended to a file under the same ".rotate" lock (open once, lock, write, unlock).
// Quick by default; pass --large for ten times as many events.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "contracts/AppLogger.h"
#include "contracts/Clock.h"

namespace {

using zorvan::contracts::AppLogger;
using zorvan::contracts::Metrics;
namespace fs = std::filesystem;

int g_events = 5000;

fs::path freshFolder(const char* name) {
  const fs::path folder =
      fs::temp_directory_path() / ("zorvan-bench-" + std::to_string(getpid())) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

Metrics metricsFor(int i) {
  return {{"scan", i}, {"rows", i % 3000}, {"bytes", 4096 + i}, {"elapsed_ms", 12}};
}

double g_loggerSeconds = 0;
double g_plainSeconds = 0;

void loggerEvents(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = freshFolder("logger");
    AppLogger logger(folder, &zorvan::contracts::Clock::milliseconds, [](std::string_view) {});
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < g_events; ++i) logger.event("probe.profiles.ok", metricsFor(i));
    logger.flush();
    g_loggerSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetItemsProcessed(state.iterations() * g_events);
}

void plainAppends(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = freshFolder("plain");
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(g_events));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int lock = open((folder / ".rotate").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int file =
        open((folder / "events.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    for (int i = 0; i < g_events; ++i) {
      const std::string line = zorvan::contracts::formatEventLine(
          "probe.profiles.ok", metricsFor(i), zorvan::contracts::Clock::milliseconds());
      flock(lock, LOCK_EX);
      benchmark::DoNotOptimize(write(file, line.data(), line.size()));
      flock(lock, LOCK_UN);
    }
    close(file);
    close(lock);
    g_plainSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetItemsProcessed(state.iterations() * g_events);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--large") == 0) {
      g_events *= 10;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::RegisterBenchmark("event_log/logger", loggerEvents)
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("event_log/plain_append", plainAppends)
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(fs::temp_directory_path() / ("zorvan-bench-" + std::to_string(getpid())));

  const double total = 3.0 * g_events;
  const double loggerRate = total / g_loggerSeconds;
  const double plainRate = total / g_plainSeconds;
  std::printf("events per second: logger %.0f, plain locked append %.0f (%d events per run)\n",
              loggerRate, plainRate, g_events);
  std::printf("contracts ratio %.2f\n", plainRate / loggerRate);
  return 0;
}
