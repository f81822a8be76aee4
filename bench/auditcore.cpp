// Two measurements, each against its bare baseline.
//
// Answer decoding: decodeScanAnswer of an in-memory worker answer of 3,000 valid rows spread over
// the fifteen probe records (every field filled at lengths seen on real Macs, so the answer is a
// few megabytes), against a bare nlohmann::json::parse of the same bytes. This is the headline:
// decoding and checking should stay within twice the bare parse (compared by the fastest call).
//
// History recording: History::record of a 3,000-row probe against a stored 3,000-row baseline in
// which 10% of the rows changed, against a bare SQLite insert of the same 3,000 rows into a
// plain table in one transaction with one prepared statement. Both write to a fresh file in the
// same folder with SQLite's default settings, so the fixed cost of a durable commit is in both.
// Quick by default; pass --large for fifteen such probes (45,000 rows) per recording.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "auditcore/History.h"
#include "auditcore/Probe.h"
#include "auditcore/ScanAnswer.h"

namespace {

using zorvan::auditcore::decodeScanAnswer;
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
  double fastest = 0;  // the quickest single call's wall time: the least disturbed by other work
};
Timing g_record;
Timing g_bare;
Timing g_decode;
Timing g_parse;

double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class Stopwatch {
 public:
  Stopwatch() : m_wall(std::chrono::steady_clock::now()), m_cpu(cpuSeconds()) {}
  void addTo(Timing& timing) const {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count();
    timing.wall += wall;
    timing.cpu += cpuSeconds() - m_cpu;
    if (timing.fastest == 0 || wall < timing.fastest) timing.fastest = wall;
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

constexpr std::size_t kAnswerRows = 3000;

// A whole-scan answer for scan 1: every probe source once, kAnswerRows rows in all, risks mixed
// so that the sort has work to do. Each row carries every field, the optional ones included.
std::string scanAnswer() {
  const auto sources = Probe::sources();
  const std::size_t perProbe = kAnswerRows / sources.size();
  nlohmann::ordered_json result = nlohmann::ordered_json::array();
  int id = 0;
  for (std::size_t p = 0; p < sources.size(); ++p) {
    Probe probe;
    probe.source = std::string(sources[p]);
    probe.status = "ok";
    probe.ms = 412;
    probe.bytes = 1'843'200;
    probe.read = 1;
    probe.counters = std::map<std::string, std::int64_t>{};
    for (std::size_t i = 0; i < perProbe; ++i) {
      char idText[40];
      std::snprintf(idText, sizeof idText, "%032X", ++id);
      const std::string app = "com.example.application" + std::to_string(i);
      Finding row;
      row.id = idText;
      row.category = "privacy";
      row.kind = "user";
      row.name = "/Applications/Example Application " + std::to_string(i) +
                 ".app/Contents/Library/LaunchServices/" + app + ".helper";
      row.state = i % 7 == 0 ? "deny" : "allow";
      row.info = "SystemPolicyAllFiles";
      row.vendor = "Example Vendor Incorporated (ABCDE12345)";
      row.revision = "3f1c2d4e5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c2d";
      row.risk = static_cast<std::int64_t>(i % 4);
      row.organization = "Example Vendor Incorporated";
      row.serverHost = "mdm.example-management-service.com";
      row.subject = app + "|identifier \"" + app +
                    "\" and anchor apple generic and certificate leaf[subject.OU] = ABCDE12345";
      row.origin = "/Library/Application Support/com.apple.TCC/TCC.db";
      row.observed = 1'765'000'000 + static_cast<std::int64_t>(i);
      row.teamApps = std::vector<std::string>{app, app + ".helper", app + ".agent",
                                              app + ".updater", app + ".extension"};
      probe.rows.push_back(std::move(row));
    }
    result.push_back(probe.toJson());
  }
  nlohmann::ordered_json answer = nlohmann::ordered_json::object();
  answer["jsonrpc"] = "2.0";
  answer["id"] = 1;
  answer["result"] = std::move(result);
  answer["rules"] = "2026.12.01";
  return answer.dump();
}

const std::string& answerBytes() {
  static const std::string bytes = scanAnswer();
  return bytes;
}

void answerDecode(benchmark::State& state) {
  const std::string_view bytes = answerBytes();
  for (auto _ : state) {
    const Stopwatch watch;
    auto answer = decodeScanAnswer(bytes, 1, {}, /*catalogSent=*/true);
    watch.addTo(g_decode);
    if (!answer) {
      state.SkipWithError("the answer did not pass");
      return;
    }
    benchmark::DoNotOptimize(answer->probes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void answerParse(benchmark::State& state) {
  const std::string_view bytes = answerBytes();
  for (auto _ : state) {
    const Stopwatch watch;
    const nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, false);
    watch.addTo(g_parse);
    if (parsed.is_discarded()) {
      state.SkipWithError("the answer is not JSON");
      return;
    }
    benchmark::DoNotOptimize(parsed.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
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
  constexpr int kAnswerIterations = 20;
  int count = static_cast<int>(args.size());
  {
    // The answer must pass, or the decoding figure would time an early failure.
    const std::string& bytes = answerBytes();
    const auto answer = decodeScanAnswer(bytes, 1, {}, /*catalogSent=*/true);
    std::size_t rows = 0;
    if (answer) {
      for (const Probe& probe : answer->probes) rows += probe.rows.size();
    }
    if (!answer || rows != kAnswerRows) {
      std::fprintf(stderr, "the benchmark's answer does not pass as %zu rows\n", kAnswerRows);
      return 1;
    }
  }
  benchmark::RegisterBenchmark("scan_answer/decode_validate", answerDecode)
      ->Iterations(kAnswerIterations)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("scan_answer/bare_parse", answerParse)
      ->Iterations(kAnswerIterations)
      ->Unit(benchmark::kMillisecond);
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
  std::printf("record cpu ratio %.2f\n", g_record.cpu / g_bare.cpu);
  std::printf(
      "answer %zu rows in %zu records, %.2f MB; per call: decode+validate %.1f ms (cpu %.1f ms, "
      "fastest %.1f ms), bare parse %.1f ms (cpu %.1f ms, fastest %.1f ms)\n",
      kAnswerRows, Probe::sources().size(), static_cast<double>(answerBytes().size()) / 1e6,
      1e3 * g_decode.wall / kAnswerIterations, 1e3 * g_decode.cpu / kAnswerIterations,
      1e3 * g_decode.fastest, 1e3 * g_parse.wall / kAnswerIterations,
      1e3 * g_parse.cpu / kAnswerIterations, 1e3 * g_parse.fastest);
  std::printf("decode mean ratio %.2f, cpu ratio %.2f\n", g_decode.wall / g_parse.wall,
              g_decode.cpu / g_parse.cpu);
  std::printf("record ratio %.2f\n", g_record.wall / g_bare.wall);
  // The headline compares the fastest calls: decoding is pure computation, so the quickest call of
  // each is the one least slowed by whatever else the machine runs.
  std::printf("auditcore ratio %.2f\n", g_decode.fastest / g_parse.fastest);
  return 0;
}
