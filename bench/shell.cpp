// The file-event monitor under a storm: 10,000 files written (created, 64 bytes, closed) under one
// watched root while the monitor runs on real inotify. Figures: the deliveries it made, and the
// monitor's CPU time (the main thread: reading, batching and routing the events, the deliveries)
// as a ratio to the time the writing took. Quick by default; pass --large for ten times as many.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/ChangeMonitor.h"
#include "app/shell/Scheduler.h"
#include "app/shell/platform/InotifyEventStream.h"
#include "contracts/AppLogger.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zorvan::shell::ChangeMonitor;

int g_writes = 10000;
double g_writeSeconds = 0;
double g_monitorCpuSeconds = 0;
long g_deliveries = 0;
long g_droppedDeliveries = 0;

double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the event loop until `done` holds.
template <typename Done>
void runUntil(Done done) {
  QTimer tick;
  tick.start(10);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void monitorStorm(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path tree =
        fs::temp_directory_path() / ("zorvan-bench-shell-" + std::to_string(::getpid()));
    fs::remove_all(tree);
    const fs::path root = tree / "Library/LaunchDaemons";
    fs::create_directories(root);
    zorvan::shell::QtScheduler scheduler;
    zorvan::shell::InotifyEventStreams streams(scheduler,
                                               zorvan::shell::InotifyOptions{tree.string()});
    zorvan::contracts::AppLogger logger(
        tree / "logs", [] { return std::int64_t{0}; }, [](std::string_view) {});
    ChangeMonitor monitor(streams, scheduler, logger, "/Users/bench");
    Clock::time_point lastDelivery{};
    monitor.onChange = [&](const std::vector<std::string>&) {
      ++g_deliveries;
      lastDelivery = Clock::now();
    };
    monitor.start(false);
    state.ResumeTiming();

    const double cpuStart = threadCpuSeconds();
    std::atomic<bool> written{false};
    Clock::time_point writingEnded{};
    std::thread writer([&] {
      const std::string bytes(64, 'x');
      const auto start = Clock::now();
      for (int i = 0; i < g_writes; ++i) {
        const std::string path = (root / ("com.vendor.agent" + std::to_string(i) + ".plist"));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::close(fd);
      }
      g_writeSeconds += secondsSince(start);
      writingEnded = Clock::now();
      written = true;
    });
    // Every event of the storm comes after some write, so a delivery after the writing ended
    // holds the last of them.
    runUntil([&] { return written.load() && lastDelivery > writingEnded; });
    writer.join();
    g_monitorCpuSeconds += threadCpuSeconds() - cpuStart;

    state.PauseTiming();
    monitor.stop();
    logger.flush();
    // Batches marked as dropped (the kernel's queue overflowed): counted from the event log.
    std::ifstream log(tree / "logs" / "events.log");
    for (std::string line; std::getline(log, line);) {
      if (line.find("\"dropped\":1") != std::string::npos) ++g_droppedDeliveries;
    }
    fs::remove_all(tree);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * g_writes);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--large") == 0) {
      g_writes *= 10;
    } else {
      args.push_back(argv[i]);
    }
  }
  int qtArgc = 1;
  QCoreApplication app(qtArgc, argv);
  int count = static_cast<int>(args.size());
  constexpr int kRuns = 3;
  benchmark::RegisterBenchmark("change_monitor/storm", monitorStorm)
      ->Iterations(kRuns)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf(
      "%d writes under one root, %d runs: %.2f deliveries per run (%.2f marked dropped); writing "
      "%.3f s, monitor CPU %.3f s per run\n",
      g_writes, kRuns, static_cast<double>(g_deliveries) / kRuns,
      static_cast<double>(g_droppedDeliveries) / kRuns, g_writeSeconds / kRuns,
      g_monitorCpuSeconds / kRuns);
  std::printf("shell ratio %.2f\n", g_monitorCpuSeconds / g_writeSeconds);
  return 0;
}
