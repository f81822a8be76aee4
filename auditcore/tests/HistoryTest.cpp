#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "auditcore/History.h"
#include "auditcore/tests/KillingVfs.h"
#include "auditcore/tests/RecordFixture.h"
#include "base/Process.h"
#include "base/testing/TempFolder.h"

namespace zorvan::auditcore {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// A scratch data folder and the database file History keeps in it.
class TempFolder : public zorvan::testing::TempFolder {
 public:
  fs::path database() const { return path() / History::kFileName; }
};

// A second connection to the file, as another process (or an older version) would have.
class RawDatabase {
 public:
  explicit RawDatabase(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file;
    }
  }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;
  ~RawDatabase() { sqlite3_close(m_db); }

  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (message != nullptr ? message : "");
    }
    sqlite3_free(message);
  }

  std::vector<std::vector<std::string>> rows(const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
      return out;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const unsigned char* text = sqlite3_column_text(statement, i);
        row.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return out;
  }

  std::string scalar(const std::string& sql) {
    const auto result = rows(sql);
    return result.empty() || result[0].empty() ? std::string("<none>") : result[0][0];
  }

  // Everything a user could lose: schema and every row of every table, in a fixed order.
  std::string dump() {
    std::string text;
    for (const char* sql :
         {"SELECT type,name,sql FROM sqlite_master ORDER BY name", "SELECT * FROM meta ORDER BY k",
          "SELECT * FROM baseline ORDER BY source", "SELECT * FROM events ORDER BY id"}) {
      for (const auto& row : rows(sql)) {
        for (const auto& cell : row) text += cell + "|";
        text += "\n";
      }
    }
    return text;
  }

  sqlite3* handle() { return m_db; }

 private:
  sqlite3* m_db = nullptr;
};

double secondsOf(TimePoint at) {
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

std::int32_t databaseCode(const HistoryError& error) {
  const auto* failure = std::get_if<AuditFailure>(&error);
  if (failure == nullptr || failure->kind() != AuditFailure::Case::database) return -1;
  return failure->payload();
}

// Runs a program by absolute path and gives its standard output.
std::string runTool(std::vector<std::string> argv) {
  base::RunOptions options;
  options.launch.program = argv[0];
  options.launch.arguments.assign(argv.begin() + 1, argv.end());
  const auto run = base::runProcess(options);
  return run ? run->output : "<spawn failed>";
}

bool isCanonicalUpperCaseUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// --- Opening ---------------------------------------------------------------------------------

TEST(HistoryOpening, SchemaScriptIsTheFixedText) { EXPECT_EQ(History::kSchema.size(), 379u); }

TEST(HistoryOpening, CreatesTheCurrentSchemaAsTheSqliteToolShowsIt) {
  TempFolder folder;
  ASSERT_TRUE(History::open(folder.path()).ok());
  EXPECT_EQ(runTool({"/usr/bin/sqlite3", folder.database().string(), ".schema"}),
            "CREATE TABLE meta(k TEXT PRIMARY KEY,v TEXT NOT NULL);\n"
            "CREATE TABLE baseline(source TEXT PRIMARY KEY,body TEXT NOT NULL);\n"
            "CREATE TABLE events(id INTEGER PRIMARY KEY,time REAL,source TEXT,category TEXT,"
            "kind TEXT,action TEXT,prior TEXT,current TEXT,risk INTEGER, service TEXT NOT NULL "
            "DEFAULT '', ref TEXT NOT NULL DEFAULT '');\n"
            "CREATE INDEX recent ON events(time);\n"
            "CREATE UNIQUE INDEX loggedObservation ON events(ref) WHERE source='agentLogs' AND "
            "ref<>'';\n");
  RawDatabase raw(folder.database());
  EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "delete");
}

TEST(HistoryOpening, MigratesAFileWrittenBeforeServiceAndRefKeepingRowsAndInstallation) {
  TempFolder folder;
  {
    RawDatabase old(folder.database());
    old.exec(std::string(History::kSchema));
    old.exec(
        "INSERT INTO meta VALUES('installation','0F0E0D0C-0B0A-4908-8706-050403020100');"
        "INSERT INTO meta VALUES('ruleVersion.launch','1.2.0');"
        "INSERT INTO events(time,source,category,kind,action,prior,current,risk) "
        "VALUES(1700000000.5,'launch','extensions','launchDaemon','added','','installed',1);");
  }
  auto history = History::open(folder.path());
  ASSERT_TRUE(history.ok());
  EXPECT_EQ(history->installation(), "0F0E0D0C-0B0A-4908-8706-050403020100");
  auto events = history->events();
  ASSERT_TRUE(events.ok());
  ASSERT_EQ(events->size(), 1u);
  const Change& old = events->front();
  EXPECT_EQ(old.time, 1700000000.5);
  EXPECT_EQ(old.kind, "launchDaemon");
  EXPECT_EQ(old.after, "installed");
  EXPECT_FALSE(old.service.has_value());
  EXPECT_FALSE(old.reference.has_value());
  RawDatabase raw(folder.database());
  EXPECT_EQ(raw.scalar("SELECT service||'/'||ref FROM events"), "/");
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM sqlite_master WHERE name='loggedObservation'"), "1");
  EXPECT_EQ(raw.scalar("SELECT v FROM meta WHERE k='ruleVersion.launch'"), "1.2.0");

  // A second opening of the now current file changes nothing.
  const std::string migrated = raw.dump();
  history = History::open(folder.path());
  ASSERT_TRUE(history.ok());
  EXPECT_EQ(raw.dump(), migrated);
}

TEST(HistoryOpening, DrawsOneUpperCaseInstallationIdentifierThatReopeningKeeps) {
  TempFolder folder;
  auto first = History::open(folder.path());
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(isCanonicalUpperCaseUuid(first->installation())) << first->installation();
  auto second = History::open(folder.path());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->installation(), first->installation());
}

TEST(HistoryOpening, EachInMemoryHistoryStartsEmptyWithAnIdentifierOfItsOwn) {
  auto first = History::openInMemory();
  auto second = History::openInMemory();
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(isCanonicalUpperCaseUuid(first->installation())) << first->installation();
  EXPECT_NE(first->installation(), second->installation());
  ASSERT_TRUE(first->record({probe("launch", {kDaemon})}, timeAt(kBase), "1.0.0").ok());
  ASSERT_TRUE(first->record({probe("launch", {})}, timeAt(kBase + 60), "1.0.0").ok());
  auto events = first->events();
  ASSERT_TRUE(events.ok());
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ(events->front().action, "removed");
  auto none = second->events();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  const std::string before = first->installation();
  ASSERT_TRUE(first->clear().ok());
  EXPECT_NE(first->installation(), before);
  EXPECT_TRUE(first->events()->empty());
}

TEST(HistoryOpening, CreatesFolders0700AndTheFile0600UnderUmask022) {
  TempFolder folder;
  const mode_t previous = ::umask(022);
  const fs::path nested = folder.path() / "a" / "b";
  auto history = History::open(nested);
  ::umask(previous);
  ASSERT_TRUE(history.ok());
  EXPECT_EQ(modeOf(folder.path() / "a"), 0700u);
  EXPECT_EQ(modeOf(nested), 0700u);
  EXPECT_EQ(modeOf(nested / History::kFileName), 0600u);
  // The rollback journal of a write takes the file's mode too, while it exists.
  ASSERT_TRUE(history
                  ->record({probe("launch", {row(1, "extensions", "launchDaemon", "active")})},
                           timeAt(kBase), "1.0.0")
                  .ok());
  EXPECT_FALSE(fs::exists(nested / "history.sqlite-journal"));
}

TEST(HistoryOpening, SetsAnOlderFileOfAnotherModeTo0600) {
  TempFolder folder;
  {
    const int fd = ::open(folder.database().c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::fchmod(fd, 0644);
    ::close(fd);
  }
  ASSERT_TRUE(History::open(folder.path()).ok());
  EXPECT_EQ(modeOf(folder.database()), 0600u);
}

TEST(HistoryOpening, RefusesLinksAndForeignFoldersButFollowsLinksAboveTheFolder) {
  struct Case {
    const char* label;
    // Prepares the case inside a scratch folder and returns the data folder to open.
    std::function<fs::path(const fs::path&)> prepare;
    std::optional<int> databaseCode;  // expected AuditFailure::database code
    std::optional<int> errnoCode;     // expected platform error
  };
  const std::vector<Case> cases = {
      {"link in place of the file",
       [](const fs::path& scratch) {
         fs::create_directory(scratch / "data");
         std::ofstream(scratch / "elsewhere.sqlite") << "";
         fs::create_symlink(scratch / "elsewhere.sqlite", scratch / "data" / History::kFileName);
         return scratch / "data";
       },
       SQLITE_CANTOPEN_SYMLINK, std::nullopt},
      {"dangling link in place of the file",
       [](const fs::path& scratch) {
         fs::create_directory(scratch / "data");
         fs::create_symlink(scratch / "nothing.sqlite", scratch / "data" / History::kFileName);
         return scratch / "data";
       },
       SQLITE_CANTOPEN_SYMLINK, std::nullopt},
      {"folder in place of the file",
       [](const fs::path& scratch) {
         fs::create_directories(scratch / "data" / History::kFileName);
         return scratch / "data";
       },
       SQLITE_CANTOPEN, std::nullopt},
      {"link in place of the folder",
       [](const fs::path& scratch) {
         fs::create_directory(scratch / "real");
         fs::create_directory_symlink(scratch / "real", scratch / "data");
         return scratch / "data/";
       },
       std::nullopt, ELOOP},
      {"file in place of the folder",
       [](const fs::path& scratch) {
         std::ofstream(scratch / "data") << "";
         return scratch / "data";
       },
       std::nullopt, ENOTDIR},
      {"folder of another user",
       [](const fs::path& scratch) {
         if (::geteuid() != 0) return fs::path("/");
         fs::create_directory(scratch / "data");
         if (::chown((scratch / "data").c_str(), 54321, 54321) != 0) ADD_FAILURE() << "chown";
         return scratch / "data";
       },
       std::nullopt, EPERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder scratch;
    const fs::path data = c.prepare(scratch.path());
    const auto opened = History::open(data);
    ASSERT_FALSE(opened.ok());
    if (c.databaseCode) {
      EXPECT_EQ(databaseCode(opened.error()), *c.databaseCode);
    }
    if (c.errnoCode) {
      const auto* error = std::get_if<std::error_code>(&opened.error());
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->value(), *c.errnoCode);
    }
  }
  // The link target of a refused file link stays untouched.
  TempFolder scratch;
  EXPECT_FALSE(History::open(cases[0].prepare(scratch.path())).ok());
  EXPECT_EQ(fs::file_size(scratch.path() / "elsewhere.sqlite"), 0u);

  // A link further up the path is resolved, and the file lands in the real folder.
  fs::create_directory(scratch.path() / "real");
  fs::create_directory_symlink(scratch.path() / "real", scratch.path() / "up");
  ASSERT_TRUE(History::open(scratch.path() / "up" / "data").ok());
  EXPECT_TRUE(fs::is_regular_file(scratch.path() / "real" / "data" / History::kFileName));
}

// --- Reading and wiping ------------------------------------------------------------------------

TEST(HistoryEvents, ReturnsTheNewestTenThousandNewestFirstWithTiesByLargerId) {
  TempFolder folder;
  auto history = History::open(folder.path());
  ASSERT_TRUE(history.ok());
  constexpr int kRows = 10'050;
  {
    RawDatabase raw(folder.database());
    raw.exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw.handle(),
                                 "INSERT INTO events(time,source,category,kind,action,prior,"
                                 "current,risk) VALUES(?,'launch','extensions','launchDaemon',"
                                 "'added','','installed',1)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    for (int i = 0; i < kRows; ++i) {
      // Three rows share each time, and the times do not rise with the ids.
      const double time = kBase + static_cast<double>((i * 7919) % kRows / 3);
      sqlite3_bind_double(insert, 1, time);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    raw.exec("COMMIT");
  }
  auto events = history->events();
  ASSERT_TRUE(events.ok());
  ASSERT_EQ(events->size(), 10'000u);
  for (std::size_t i = 1; i < events->size(); ++i) {
    const Change& newer = (*events)[i - 1];
    const Change& older = (*events)[i];
    ASSERT_TRUE(newer.time > older.time || (newer.time == older.time && newer.id > older.id)) << i;
  }
  // The 50 left out are the oldest.
  RawDatabase raw(folder.database());
  EXPECT_EQ(
      raw.scalar("SELECT count(*) FROM events WHERE time < " + std::to_string(events->back().time)),
      "48");
  EXPECT_EQ(events->front().time, kBase + (kRows - 1) / 3);
  // The cut runs through a group of equal times: the larger id of it is the one kept.
  EXPECT_EQ(
      raw.scalar("SELECT max(id) FROM events WHERE time = " + std::to_string(events->back().time)),
      std::to_string(events->back().id));
}

TEST(HistoryEvents, SkipsRowsOutsideTheVocabulariesAndReadsOddFieldsLeniently) {
  struct Case {
    const char* column;  // the one column that differs from a plain "added" row
    std::string value;
    bool kept;
    double time = kBase;
    bool service = false;
    bool reference = false;
  };
  const std::vector<Case> cases = {
      {.column = "action", .value = "added", .kept = true},
      {.column = "service", .value = "Camera", .kept = true, .service = true},
      {.column = "service", .value = "Radio", .kept = true},
      {.column = "ref", .value = std::string(64, 'A'), .kept = true, .reference = true},
      {.column = "ref", .value = std::string(63, 'a') + "g", .kept = true},
      {.column = "ref", .value = "abc", .kept = true},
      {.column = "time", .value = "soon", .kept = true, .time = 0},
      {.column = "source", .value = "unified", .kept = true},
      {.column = "source", .value = "Launch", .kept = false},
      {.column = "action", .value = "renamed", .kept = false},
      {.column = "kind", .value = "daemon", .kept = false},
      {.column = "category", .value = "network", .kept = false},
      {.column = "risk", .value = "4", .kept = false},
      {.column = "risk", .value = "-1", .kept = false},
      {.column = "prior", .value = "gone", .kept = false},
      {.column = "current", .value = "Active", .kept = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " = " + c.value);
    TempFolder folder;
    auto history = History::open(folder.path());
    ASSERT_TRUE(history.ok());
    std::map<std::string, std::string> values = {{"time", "1700000000.5"},
                                                 {"source", "launch"},
                                                 {"category", "extensions"},
                                                 {"kind", "launchDaemon"},
                                                 {"action", "added"},
                                                 {"prior", ""},
                                                 {"current", "active"},
                                                 {"risk", "1"},
                                                 {"service", ""},
                                                 {"ref", ""}};
    values[c.column] = c.value;
    std::string columns;
    std::string literals;
    for (const auto& [column, value] : values) {
      columns += (columns.empty() ? "" : ",") + column;
      literals += (literals.empty() ? "'" : ",'") + value + "'";
    }
    // Inserted as text, so that the reading decides what a bad value means.
    RawDatabase(folder.database())
        .exec("INSERT INTO events(" + columns + ") VALUES(" + literals + ")");
    auto events = history->events();
    ASSERT_TRUE(events.ok());
    ASSERT_EQ(events->size(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    EXPECT_EQ(events->front().time, c.time);
    EXPECT_EQ(events->front().service.has_value(), c.service);
    EXPECT_EQ(events->front().reference.has_value(), c.reference);
  }
}

TEST(HistoryClear, EmptiesTheStoreAndRotatesTheInstallation) {
  TempFolder folder;
  auto history = History::open(folder.path());
  ASSERT_TRUE(history.ok());
  const std::vector<Probe> scan = {probe("profiles", {row(1, "profiles", "profile", "installed")},
                                         "ok", {{{"scope_device", 1}}}),
                                   probe("agents", {row(2, "agents", "checkin", "observed")})};
  ASSERT_TRUE(history->record(scan, timeAt(kBase), "1.0.0").ok());
  const std::string before = history->installation();
  ASSERT_FALSE(history->events()->empty());

  ASSERT_TRUE(history->clear().ok());
  EXPECT_NE(history->installation(), before);
  EXPECT_TRUE(isCanonicalUpperCaseUuid(history->installation()));
  EXPECT_TRUE(history->events()->empty());
  RawDatabase raw(folder.database());
  EXPECT_EQ(raw.scalar("SELECT group_concat(k) FROM meta"), "installation");
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM baseline"), "0");
  EXPECT_EQ(History::open(folder.path())->installation(), history->installation());
}

TEST(HistoryClear, AFailedClearKeepsTheOldIdentifierAndRows) {
  TempFolder folder;
  auto history = History::open(folder.path());
  ASSERT_TRUE(history.ok());
  ASSERT_TRUE(history
                  ->record({probe("agents", {row(2, "agents", "checkin", "observed")})},
                           timeAt(kBase), "1.0.0")
                  .ok());
  RawDatabase raw(folder.database());
  raw.exec("CREATE TRIGGER refuse BEFORE UPDATE ON meta BEGIN SELECT RAISE(ABORT,'refused'); END;");
  const std::string before = raw.dump();
  const std::string installation = history->installation();
  const auto cleared = history->clear();
  ASSERT_FALSE(cleared.ok());
  EXPECT_EQ(databaseCode(cleared.error()), SQLITE_CONSTRAINT_TRIGGER);
  EXPECT_EQ(history->installation(), installation);
  EXPECT_EQ(raw.dump(), before);
}

// --- Recording ---------------------------------------------------------------------------------

struct Step {
  std::vector<Probe> probes{};
  std::vector<std::string> expected{};  // describe() of the returned changes, in any order
  std::string ruleVersion = "1.0.0";
  double offset = 0;  // seconds after kBase
  std::int64_t rebaselines = 0;
  bool held = false;
  std::string checkSql{};  // run after the call; its first value must be checkValue
  std::string checkValue{};
};

struct RecordCase {
  const char* label;
  std::vector<Step> steps;
};

std::vector<RecordCase> recordCases() {
  const std::map<std::string, std::int64_t> device = {{"scope_device", 2}};
  const std::map<std::string, std::int64_t> userOnly = {{"profile_count", 1}};
  return {
      {"agent logs record each observation inside the window once and store no baseline",
       {{.probes = {probe("agentLogs",
                          {observedAt(kScript, -60),
                           observedAt(row(10, "agents", "policy", "observed"), -31 * kDay),
                           row(11, "agents", "sync", "observed"), observedAt(kAgent, -60),
                           observedAt(row(12, "agents", "delivery", "observed"), 600),
                           observedAt(row(13, "agents", "checkin", "observed"), 240)},
                          "partial")},
         .expected = {"agentLogs script observed >observed @-60",
                      "agentLogs checkin observed >observed"},
         .checkSql = "SELECT count(*) FROM baseline",
         .checkValue = "0"},
        {.probes = {probe("agentLogs", {observedAt(kScript, -60)}, "limit")}},
        {.probes = {probe("agentLogs", {observedAt(row(14, "agents", "script", "observed"), -5)},
                          "error")}}}},
      {"profiles that lose their device scope hold the baseline until enrollment says no",
       {{.probes = {probe("enrollment", {kEnrolled}),
                    probe("profiles", {kWifi, kVpn}, "ok", device)}},
        {.probes = {probe("enrollment", {kEnrolled}), probe("profiles", {kVpn}, "ok", userOnly)},
         .held = true},
        {.probes = {probe("profiles", {kVpn}, "ok", userOnly)}, .held = true},
        {.probes = {probe("enrollment", {kNotEnrolled}), probe("profiles", {kVpn}, "ok", userOnly)},
         .expected = {"enrollment enrollment modified yes>no",
                      "profiles profile removed installed>"},
         .checkSql = "SELECT v FROM meta WHERE k='profileDeviceScope'",
         .checkValue = "0"}}},
      {"records that are not complete are skipped without being checked",
       {{.probes = {probe("launch", {changed(kDaemon, [](Finding& f) { f.risk = 9; })}, "timeout"),
                    probe("agentLogs", {observedAt(kScript, -5)}, "denied")},
         .checkSql = "SELECT count(*) FROM baseline",
         .checkValue = "0"}}},
      {"an empty call still drops events older than 30 days",
       {{.probes = {probe("unified", {row(5, "agents", "delivery", "observed")})},
         .expected = {"unified delivery observed >observed"},
         .offset = -31 * kDay},
        {.probes = {probe("unified", {row(5, "agents", "delivery", "observed")})},
         .expected = {"unified delivery observed >observed"},
         .offset = -29 * kDay},
        {.checkSql = "SELECT count(*) FROM events", .checkValue = "1"}}},
  };
}

// Also for a history in memory, which keeps the file's rules; only a file can be looked into from
// a second connection.
TEST(HistoryRecord, ComparesAgainstTheBaselineAsTheTableSays) {
  for (const bool inMemory : {false, true}) {
    for (const RecordCase& c : recordCases()) {
      SCOPED_TRACE(std::string(c.label) + (inMemory ? " (in memory)" : " (file)"));
      TempFolder folder;
      auto history = inMemory ? History::openInMemory() : History::open(folder.path());
      ASSERT_TRUE(history.ok());
      for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = c.steps[i];
        const TimePoint at = timeAt(kBase + step.offset);
        const double now = secondsOf(at);
        const auto changes = history->record(step.probes, at, step.ruleVersion);
        ASSERT_TRUE(changes.ok());
        std::vector<std::string> got;
        for (const Change& change : *changes) got.push_back(describe(change, now));
        std::vector<std::string> expected = step.expected;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(history->ruleRebaselines(), step.rebaselines);
        EXPECT_EQ(history->protectedProfileBaseline(), step.held);
        if (!inMemory && !step.checkSql.empty()) {
          EXPECT_EQ(RawDatabase(folder.database()).scalar(step.checkSql), step.checkValue);
        }
      }
    }
  }
}

TEST(HistoryRecord, ReturnsTheInsertedRowsAsEventsReadsThemBack) {
  TempFolder folder;
  auto history = History::open(folder.path());
  ASSERT_TRUE(history.ok());
  ASSERT_TRUE(history->record({probe("systemTCC", {kCamera, kWifi})}, timeAt(kBase), "1.0.0").ok());
  const auto changes =
      history->record({probe("systemTCC", {changed(kCamera, [](Finding& f) { f.state = "deny"; })}),
                       probe("agents", {observedAt(kScript, -90)})},
                      timeAt(kBase + 10), "1.0.0");
  ASSERT_TRUE(changes.ok());
  ASSERT_EQ(changes->size(), 3u);
  const Change& camera = changes->front().kind == "user" ? changes->at(0) : changes->at(1);
  EXPECT_EQ(camera.service, "Camera");
  EXPECT_EQ(camera.reference, History::entryKey(history->installation(), kCamera.id));
  EXPECT_EQ(camera.reference->size(), 64u);

  auto events = history->events();
  ASSERT_TRUE(events.ok());
  std::vector<Change> returned = *changes;
  std::sort(returned.begin(), returned.end(), [](const Change& a, const Change& b) {
    return a.time != b.time ? a.time > b.time : a.id > b.id;
  });
  EXPECT_EQ(*events, returned);
}

// A store in `folder` that has recorded `probes` once, at kBase; none when that failed.
std::optional<History> recordedOnce(const TempFolder& folder, const std::vector<Probe>& probes) {
  auto history = History::open(folder.path());
  if (!history.ok() || !history->record(probes, timeAt(kBase), "1.0.0").ok()) return std::nullopt;
  return std::move(*history);
}

TEST(HistoryRecord, AFaultInTheMiddleLeavesTheFileAsBefore) {
  struct Case {
    const char* label;
    std::string sqlBefore;
    Probe lastProbe;
    std::function<bool(const HistoryError&)> expected;
  };
  const Probe changedLaunch = probe("launch", {changed(kDaemon, [](Finding& f) { f.risk = 3; })});
  const std::vector<Case> cases = {
      {"a malformed probe", "",
       probe("launch", {changed(kDaemon, [](Finding& f) { f.id = "not-hex"; })}),
       [](const HistoryError& e) {
         const auto* f = std::get_if<AuditFailure>(&e);
         return f != nullptr && f->kind() == AuditFailure::Case::malformed;
       }},
      {"a malformed probe after an unreadable baseline, which stays for the next call",
       "UPDATE baseline SET body='{' WHERE source='profiles'",
       probe("launch", {changed(kDaemon, [](Finding& f) { f.risk = 7; })}),
       [](const HistoryError& e) {
         const auto* f = std::get_if<AuditFailure>(&e);
         return f != nullptr && f->kind() == AuditFailure::Case::malformed;
       }},
      {"a refused write",
       "CREATE TRIGGER refuse BEFORE INSERT ON baseline WHEN new.source='launch' BEGIN SELECT "
       "RAISE(ABORT,'disk full'); END;",
       changedLaunch,
       [](const HistoryError& e) { return databaseCode(e) == SQLITE_CONSTRAINT_TRIGGER; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    auto history = recordedOnce(folder, {probe("profiles", {kWifi}), probe("launch", {kDaemon}),
                                         probe("agents", {kAgent})});
    ASSERT_TRUE(history);
    RawDatabase raw(folder.database());
    if (!c.sqlBefore.empty()) raw.exec(c.sqlBefore);
    const std::string before = raw.dump();
    // The earlier probes of the call write events, a baseline and a rule version first.
    const auto result = history->record(
        {probe("profiles", {kVpn}), probe("agents", {kAgent, kCheckin}), c.lastProbe},
        timeAt(kBase + 5), "2.0.0");
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(c.expected(result.error()));
    EXPECT_EQ(raw.dump(), before);
    EXPECT_TRUE(history->unreadableBaselines().empty());
    // No transaction was left open: the next call works.
    EXPECT_TRUE(history->record({probe("agents", {kAgent})}, timeAt(kBase + 6), "1.0.0").ok());
  }
}

TEST(HistoryRecord, AnUnreadableBaselineIsReplacedWhileTheOtherSourcesRecord) {
  struct Case {
    const char* label;
    std::string body;  // SQL text of the damaged body
    int code;
  };
  const std::vector<Case> cases = {
      {"not JSON", "'{\"0\":'", DecodeError::kSyntax},
      {"bytes that are not text", "X'FFFE00'", DecodeError::kSyntax},
      {"an entry without its keys", "'{\"k\":{\"category\":\"extensions\"}}'",
       DecodeError::kKeyNotFound},
      {"a risk that is text",
       R"('{"k":{"category":"a","kind":"b","state":"c","revision":"",)"
       R"("risk":"1","activity":false}}')",
       DecodeError::kTypeMismatch},
  };
  const Finding inactive = changed(kDaemon, [](Finding& f) { f.state = "inactive"; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    auto history = recordedOnce(folder, {probe("profiles", {kWifi}), probe("launch", {kDaemon}),
                                         probe("agentLogs", {kScript})});
    ASSERT_TRUE(history);
    ASSERT_TRUE(
        history->record({probe("profiles", {kWifi, kVpn})}, timeAt(kBase + 5), "1.0.0").ok());
    RawDatabase raw(folder.database());
    raw.exec("UPDATE baseline SET body=" + c.body + " WHERE source IN ('launch','agentLogs')");
    const auto timeline = raw.rows("SELECT * FROM events ORDER BY id");
    ASSERT_EQ(timeline.size(), 1u);

    // The damaged sources report nothing: launch stores its rows in place of the damaged body,
    // the incomplete agent logs store none and drop theirs.
    const double now = kBase + 10;
    const auto changes =
        history->record({probe("profiles", {kWifi}), probe("launch", {inactive}),
                         probe("agentLogs", {observedAt(kScript, -60)}, "partial")},
                        timeAt(now), "1.0.0");
    ASSERT_TRUE(changes.ok());
    ASSERT_EQ(changes->size(), 1u);
    EXPECT_EQ(describe(changes->front(), now), "profiles profile removed installed>");
    const auto& unreadable = history->unreadableBaselines();
    ASSERT_EQ(unreadable.size(), 2u);
    EXPECT_EQ(unreadable[0].source, "launch");
    EXPECT_EQ(unreadable[1].source, "agentLogs");
    for (const UnreadableBaseline& u : unreadable) EXPECT_EQ(u.error.code, c.code);
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM baseline WHERE source='agentLogs'"), "0");
    auto events = raw.rows("SELECT * FROM events ORDER BY id");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], timeline[0]);

    // The next call compares with the baseline that took the damaged one's place.
    const auto next = history->record(
        {probe("launch", {kDaemon}), probe("agentLogs", {observedAt(kScript, -60)}, "partial")},
        timeAt(now + 10), "1.0.0");
    ASSERT_TRUE(next.ok());
    std::vector<std::string> got;
    for (const Change& change : *next) got.push_back(describe(change, now + 10));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"agentLogs script observed >observed @-80",
                                             "launch launchDaemon modified inactive>active"}));
    EXPECT_TRUE(history->unreadableBaselines().empty());
  }
}

TEST(HistoryRecord, ALockHeldElsewhereFailsWithBusyAfterTheTimeOut) {
  TempFolder folder;
  auto history = History::open(folder.path());
  ASSERT_TRUE(history.ok());
  RawDatabase other(folder.database());
  other.exec("BEGIN IMMEDIATE");
  const auto start = std::chrono::steady_clock::now();
  const auto result =
      history->record({probe("agents", {kAgent, kCheckin})}, timeAt(kBase), "1.0.0");
  const auto waited = std::chrono::steady_clock::now() - start;
  other.exec("ROLLBACK");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(databaseCode(result.error()), SQLITE_BUSY);
  EXPECT_GE(waited, std::chrono::milliseconds(History::kBusyTimeoutMs));
  EXPECT_TRUE(history->events()->empty());
}

// A large call: every row of two full probes changes state, so one call writes 6,000 events
// and two baselines of 3,000 entries each.
constexpr std::size_t kLargeProbes = 2;
std::vector<Probe> largeScan(const std::string& state) {
  std::vector<Probe> probes;
  int id = 0;
  for (const char* source : {"extensions", "launch"}) {
    std::vector<Finding> rows;
    for (std::size_t i = 0; i < Probe::kMaxRows; ++i) {
      rows.push_back(row(++id, "extensions", "background", state, 1));
    }
    probes.push_back(probe(source, std::move(rows)));
  }
  return probes;
}

TEST(HistoryRecord, AProcessKilledWhileRecordingLeavesAllOrNothingOfItsCall) {
  TempFolder prepared;
  {
    ASSERT_TRUE(
        History::open(prepared.path())->record(largeScan("active"), timeAt(kBase), "1.0.0").ok());
  }
  const std::string baselineBefore = RawDatabase(prepared.database()).dump();
  const std::vector<Probe> next = largeScan("inactive");
  const std::string callEvents = std::to_string(kLargeProbes * Probe::kMaxRows);

  // The second call in a child whose file writes and syncs are counted, and which is killed at
  // the given one (0: never). How it ended, and the steps it took when it was not killed.
  struct Ended {
    int status = 0;
    std::int64_t steps = 0;
  };
  const auto recordInChild = [&next](const TempFolder& folder, std::int64_t killAt) {
    int steps[2];
    EXPECT_EQ(::pipe(steps), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(steps[0]);
      installKillingVfs(killAt);
      auto history = History::open(folder.path());
      if (!history.ok()) ::_exit(2);
      if (!history->record(next, timeAt(kBase + 60), "1.0.0").ok()) ::_exit(4);
      const std::int64_t taken = killingVfsSteps();
      ::_exit(::write(steps[1], &taken, sizeof taken) == sizeof taken ? 0 : 3);
    }
    ::close(steps[1]);
    Ended ended;
    if (::read(steps[0], &ended.steps, sizeof ended.steps) != sizeof ended.steps) ended.steps = 0;
    ::close(steps[0]);
    EXPECT_EQ(::waitpid(child, &ended.status, 0), child);
    return ended;
  };

  TempFolder whole;
  fs::copy_file(prepared.database(), whole.database());
  const Ended finished = recordInChild(whole, 0);
  ASSERT_TRUE(WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == 0);
  ASSERT_GT(finished.steps, 10);
  EXPECT_EQ(RawDatabase(whole.database()).scalar("SELECT count(*) FROM events"), callEvents);

  // Cut at the first steps, at steps spread over the call, and at each of its last ten (the
  // commit: journal synced, file written, synced).
  std::vector<std::int64_t> killPoints;
  for (std::int64_t at = 1; at < finished.steps - 10; at += at / 2 + 1) killPoints.push_back(at);
  for (std::int64_t at = finished.steps - 10; at <= finished.steps; ++at) killPoints.push_back(at);
  int interrupted = 0;  // kills that left a journal behind: the call was under way
  for (const std::int64_t at : killPoints) {
    SCOPED_TRACE("killed at step " + std::to_string(at) + " of " + std::to_string(finished.steps));
    TempFolder folder;
    fs::copy_file(prepared.database(), folder.database());
    const Ended ended = recordInChild(folder, at);
    ASSERT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGKILL);
    if (fs::exists(folder.path() / "history.sqlite-journal")) ++interrupted;

    RawDatabase raw(folder.database());
    EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
    const std::string events = raw.scalar("SELECT count(*) FROM events");
    if (events == "0") {
      EXPECT_EQ(raw.dump(), baselineBefore);
    } else {
      EXPECT_EQ(events, callEvents);
      EXPECT_EQ(raw.scalar("SELECT count(*) FROM baseline WHERE instr(body,'\"inactive\"')>0"),
                std::to_string(kLargeProbes));
    }
  }
  EXPECT_GT(interrupted, 0) << "no kill landed inside the call";
}

TEST(HistoryRecord, AFullDiskInTheMiddleLeavesTheFileAsBefore) {
  TempFolder folder;
  ASSERT_TRUE(
      History::open(folder.path())->record(largeScan("active"), timeAt(kBase), "1.0.0").ok());
  const std::string before = RawDatabase(folder.database()).dump();
  const std::vector<Probe> next = largeScan("inactive");
  int codePipe[2];
  ASSERT_EQ(::pipe(codePipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file may not grow any more: the second call's events and baselines cannot be written.
    ::signal(SIGXFSZ, SIG_IGN);
    auto history = History::open(folder.path());
    const auto size = static_cast<rlim_t>(fs::file_size(folder.database()));
    const rlimit limit{size, size};
    if (!history.ok() || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    const auto result = history->record(next, timeAt(kBase + 60), "1.0.0");
    const std::int32_t code = result.ok() ? 0 : databaseCode(result.error());
    ::_exit(::write(codePipe[1], &code, sizeof code) == sizeof code ? 0 : 3);
  }
  ::close(codePipe[1]);
  std::int32_t code = 0;
  ASSERT_EQ(::read(codePipe[0], &code, sizeof code), static_cast<ssize_t>(sizeof code));
  ::close(codePipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // SQLITE_FULL for a short write, an SQLITE_IOERR variant for a refused one.
  EXPECT_TRUE(code == SQLITE_FULL || (code & 0xff) == SQLITE_IOERR) << code;
  RawDatabase raw(folder.database());
  EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(raw.dump(), before);
}

}  // namespace
}  // namespace zorvan::auditcore
