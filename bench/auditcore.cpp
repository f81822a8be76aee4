// History recording: History::record of a 3,000-row probe against a stored 3,000-row baseline in
// which 10% of the rows changed, against a bare SQLite insert of the same 3,000 rows into a
// plain table in one transaction with one prepared statement. Both write to a fresh file in the
// same folder with SQLite's default settings, so the fixed cost of a durable commit is in both.
// Quick by default; pass --large for fifteen such probes (45,000 rows) per call.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "History.h"
#include "Probe.h"

namespace {

using zorvan::auditcore::Finding;
using zorvan::auditcore::History;
using zorvan::auditcore::Probe;
using zorvan::auditcore::TimePoint;
namespace fs = std::filesystem;

constexpr const char* kSources[] = {"extensions",
                                    "launch",
                                    "certificates",
                                    "preferences",
                                    "overrides",
                                    "systemTCC",
                                    "userTCC",
                                    "btm",
                                    "profiles",
                                    "agents",
                                    "enrollment",
                                    "fv.status",
                                    "agentLogs",
                                    "fv.haspersonalrecoverykey",
                                    "fv.hasinstitutionalrecoverykey"};
std::size_t g_probes = 1;

struct Timing {
  double wall = 0;
  double cpu = 0;
};
Timing g_record;
Timing g_bare;

double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class Stopwatch {
 public:
  Stopwatch() : m_wall(std::chrono::steady_clock::now()), m_cpu(cpuSeconds()) {}
  void addTo(Timing& timing) const {
    timing.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count();
    timing.cpu += cpuSeconds() - m_cpu;
  }

 private:
  std::chrono::steady_clock::time_point m_wall;
  double m_cpu;
};

fs::path freshFolder(const char* name) {
  const fs::path folder =
      fs::temp_directory_path() / ("zorvan-bench-" + std::to_string(getpid())) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Rows shaped like the privacy and launch probes' rows: a name, an info text, a vendor and a
// revision digest; every tenth row differs between the two scans.
std::vector<Probe> scan(bool changed) {
  std::vector<Probe> probes;
  int id = 0;
  for (std::size_t p = 0; p < g_probes; ++p) {
    Probe probe;
    probe.source = kSources[p];
    probe.status = p == 12 ? "partial" : "ok";
    probe.read = 1;
    for (std::size_t i = 0; i < Probe::kMaxRows; ++i) {
      char idText[40];
      std::snprintf(idText, sizeof idText, "%032X", ++id);
      Finding row;
      row.id = idText;
      row.category = "privacy";
      row.kind = "user";
      row.name = "com.example.application" + std::to_string(i);
      row.state = changed && i % 10 == 0 ? "deny" : "allow";
      row.info = "SystemPolicyAllFiles";
      row.vendor = "Example Vendor";
      row.revision = "3f1c2d4e5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c2d";
      row.risk = 1;
      probe.rows.push_back(std::move(row));
    }
    probes.push_back(std::move(probe));
  }
  return probes;
}

void historyRecord(benchmark::State& state) {
  const std::vector<Probe> before = scan(false);
  const std::vector<Probe> after = scan(true);
  const TimePoint now = std::chrono::system_clock::now();
  {
    // One untimed round first, so that the first timed one does not pay for cold memory.
    auto warm = History::open(freshFolder("warm"));
    if (!warm.ok() || !warm->record(before, now, "1.0.0").ok() ||
        !warm->record(after, now, "1.0.0").ok()) {
      state.SkipWithError("could not record");
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = freshFolder("history");
    auto history = History::open(folder);
    if (!history.ok() || !history->record(before, now, "1.0.0").ok()) {
      state.SkipWithError("could not store the baseline");
      return;
    }
    state.ResumeTiming();
    const Stopwatch watch;
    const auto changes = history->record(after, now, "1.0.0");
    watch.addTo(g_record);
    if (!changes.ok()) {
      state.SkipWithError("record failed");
      return;
    }
    benchmark::DoNotOptimize(changes->size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Probe::kMaxRows) *
                          static_cast<std::int64_t>(g_probes));
}

void bareInsert(benchmark::State& state) {
  const std::vector<Probe> after = scan(true);
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path file = freshFolder("bare") / "rows.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE rows(id TEXT,category TEXT,kind TEXT,name TEXT,state TEXT,info "
                 "TEXT,vendor TEXT,revision TEXT,risk INTEGER)",
                 nullptr, nullptr, nullptr);
    state.ResumeTiming();
    const Stopwatch watch;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO rows VALUES(?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    for (const Probe& probe : after) {
      for (const Finding& row : probe.rows) {
        int column = 0;
        for (const std::string* text : {&row.id, &row.category, &row.kind, &row.name, &row.state,
                                        &row.info, &row.vendor, &row.revision}) {
          sqlite3_bind_text(insert, ++column, text->c_str(), static_cast<int>(text->size()),
                            SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(insert, ++column, row.risk);
        sqlite3_step(insert);
        sqlite3_reset(insert);
      }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    watch.addTo(g_bare);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Probe::kMaxRows) *
                          static_cast<std::int64_t>(g_probes));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--large") == 0) {
      g_probes = std::size(kSources);
    } else {
      args.push_back(argv[i]);
    }
  }
  constexpr int kIterations = 10;
  int count = static_cast<int>(args.size());
  benchmark::RegisterBenchmark("history/record", historyRecord)
      ->Iterations(kIterations)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("history/bare_insert", bareInsert)
      ->Iterations(kIterations)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(fs::temp_directory_path() / ("zorvan-bench-" + std::to_string(getpid())));

  const double rows = static_cast<double>(Probe::kMaxRows * g_probes);
  std::printf(
      "rows per call %.0f, 10%% changed; per call: record %.1f ms (cpu %.1f ms), bare "
      "insert %.1f ms (cpu %.1f ms)\n",
      rows, 1e3 * g_record.wall / kIterations, 1e3 * g_record.cpu / kIterations,
      1e3 * g_bare.wall / kIterations, 1e3 * g_bare.cpu / kIterations);
  std::printf("cpu ratio %.2f\n", g_record.cpu / g_bare.cpu);
  std::printf("auditcore ratio %.2f\n", g_record.wall / g_bare.wall);
  return 0;
}
