// The file-event monitor under a storm: 10,000 files written (created, 64 bytes, closed) under one
// watched root while the monitor runs on real inotify. Figures: the deliveries it made, and the
// monitor's CPU time (the main thread: reading, batching and routing the events, the deliveries)
// as a ratio to the time the writing took. Quick by default; pass --large for ten times as many.
//
// The view model folding a large result: apply() of 15 probes of 3,000 rows each (with a history
// that names a tenth of them) against Snapshot::merging of the same probes alone; the ratio of the
// two times is printed as "apply ratio".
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

#include "app/shell/monitors/ChangeMonitor.h"
#include "app/shell/monitors/Scheduler.h"
#include "app/shell/platform/InotifyEventStream.h"
#include "app/shell/testing/FakeScanBackend.h"
#include "app/shell/testing/FakeScheduler.h"
#include "app/shell/testing/MemoryErrorPresenter.h"
#include "app/shell/testing/MemoryFileEventStreams.h"
#include "app/shell/testing/MemoryPowerEvents.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/testing/MemorySavePanel.h"
#include "app/shell/testing/MemoryUrlOpener.h"
#include "app/shell/testing/MemoryUserNotificationCenter.h"
#include "app/shell/viewmodel/AppViewModel.h"
#include "base/Sha256.h"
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

constexpr int kApplyProbes = 15;
constexpr int kApplyRows = 3000;
double g_applySeconds = 0;
double g_mergeSeconds = 0;

zorvan::auditcore::ScanResult largeResult() {
  zorvan::auditcore::ScanResult result;
  result.ruleVersion = "bench";
  result.scanID = 1;
  result.installation = "BENCH-INSTALLATION";
  const auto sources = zorvan::auditcore::Probe::sources();
  for (int p = 0; p < kApplyProbes; ++p) {
    zorvan::auditcore::Probe probe;
    probe.source = std::string(sources[static_cast<std::size_t>(p) % sources.size()]);
    probe.status = "ok";
    for (int r = 0; r < kApplyRows; ++r) {
      zorvan::auditcore::Finding row;
      char id[33];
      std::snprintf(id, sizeof id, "%08x%08x%016x", p, r, 0);
      row.id = id;
      row.category = "extensions";
      row.kind = "launchAgent";
      row.name = "com.vendor.agent" + std::to_string(r);
      row.state = "present";
      if (r % 10 == 0) {
        zorvan::auditcore::Change event;
        event.action = "added";
        event.reference = zorvan::base::sha256Hex(result.installation + row.id);
        result.history.push_back(std::move(event));
      }
      probe.rows.push_back(std::move(row));
    }
    result.probes.push_back(std::move(probe));
  }
  return result;
}

void viewModelApply(benchmark::State& state) {
  using namespace zorvan::shell;
  const fs::path tree =
      fs::temp_directory_path() / ("zorvan-bench-apply-" + std::to_string(::getpid()));
  zorvan::contracts::AppLogger logger(
      tree / "logs", [] { return std::int64_t{0}; }, [](std::string_view) {});
  MemoryPreferences preferences;
  LocalizationManager localization(preferences, {"en"});
  QuitFlag quit;
  NativeUpdateController updates(
      {preferences, logger, quit, {}, [](UpdaterDelegate&) { return nullptr; }});
  MemoryUserNotificationCenter center;
  MemoryPowerEvents power;
  MemorySavePanel savePanel;
  MemoryErrorPresenter errors;
  MemoryUrlOpener urls;
  FakeScheduler scheduler;
  MemoryFileEventStreams streams;
  AppViewModel model(AppViewModel::Dependencies{
      preferences, logger, localization, updates, center, power, savePanel, errors, urls, scheduler,
      std::make_unique<FakeScanBackend>(),
      std::make_unique<ChangeMonitor>(streams, scheduler, logger, "/Users/bench"),
      std::make_unique<ActivityMonitor>(scheduler, logger),
      [] { return std::chrono::system_clock::now(); }, std::string("bench")});
  const auto result = largeResult();
  for (auto _ : state) {
    auto start = Clock::now();
    model.apply(result);
    g_applySeconds += secondsSince(start);
    start = Clock::now();
    const auto merged = zorvan::auditcore::Snapshot().merging(
        result.probes, std::chrono::system_clock::now(), result.ruleVersion);
    benchmark::DoNotOptimize(merged.rows().size());
    g_mergeSeconds += secondsSince(start);
  }
  state.SetItemsProcessed(state.iterations() * kApplyProbes * kApplyRows);
  logger.flush();
  fs::remove_all(tree);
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
  constexpr int kApplyRuns = 5;
  benchmark::RegisterBenchmark("view_model/apply", viewModelApply)
      ->Iterations(kApplyRuns)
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
  std::printf(
      "apply() of %d x %d rows: %.3f s per run, Snapshot::merging alone %.3f s; apply ratio "
      "%.2f (goal at most 2)\n",
      kApplyProbes, kApplyRows, g_applySeconds / kApplyRuns, g_mergeSeconds / kApplyRuns,
      g_applySeconds / g_mergeSeconds);
  std::printf("shell ratio %.2f\n", g_monitorCpuSeconds / g_writeSeconds);
  return 0;
}
