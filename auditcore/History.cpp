#include "auditcore/History.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <set>
#include <span>
#include <utility>

#include "auditcore/BaselineComparison.h"
#include "auditcore/Snapshot.h"
#include "base/Files.h"
#include "base/Random.h"
#include "base/Sha256.h"
#include "protocol/Vocabulary.h"

namespace zorvan::auditcore {

namespace {

constexpr const char* kAddServiceColumn =
    "ALTER TABLE events ADD COLUMN service TEXT NOT NULL DEFAULT ''";
constexpr const char* kAddRefColumn = "ALTER TABLE events ADD COLUMN ref TEXT NOT NULL DEFAULT ''";
constexpr const char* kObservationIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS loggedObservation ON events(ref) WHERE source='agentLogs' "
    "AND ref<>'';";
constexpr const char* kSelectEvents =
    "SELECT id,time,source,category,kind,action,prior,current,risk,service,ref FROM events ORDER "
    "BY time DESC,id DESC LIMIT 10000";
constexpr const char* kInsertEvent =
    "INSERT OR IGNORE INTO events(time,source,category,kind,action,prior,current,risk,service,ref)"
    " VALUES(?,?,?,?,?,?,?,?,?,?)";
constexpr const char* kClear =
    "DELETE FROM baseline; DELETE FROM events; DELETE FROM meta WHERE k='profileDeviceScope' OR k "
    "LIKE 'ruleVersion.%';";

using Status = std::optional<HistoryError>;

HistoryError databaseFailure(int code) {
  return AuditFailure::database(static_cast<std::int32_t>(code));
}

std::error_code systemError(int code) { return {code, std::system_category()}; }

template <std::size_t N>
bool isMember(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool isSource(std::string_view source) {
  return isMember(protocol::kProbeSources, source) || source == protocol::kActivitySource;
}

// The shortest text that reads back as the same double; SQLite's REAL affinity stores it as
// that value.
std::string decimal(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

// An optional single "+" in front of what from_chars accepts, and nothing after the number.
std::string_view withoutPlus(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
    return text.substr(1);
  }
  return text;
}

template <typename T>
T parsedOrZero(std::string_view text) {
  text = withoutPlus(text);
  T value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return T{};
  }
  return value;
}

// Checks the data folder and creates the database file with its final mode; gives the path to
// hand to SQLite. SQLite opens the file again itself, without following a link, so a link put in
// its place afterwards is refused there as well.
Status prepareDatabaseFile(const std::filesystem::path& directory, std::string& databasePath) {
  std::string folder = directory.string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return systemError(ENOENT);
  // Something other than a folder in its place is named by the check that follows.
  if (const std::error_code error = base::makeFolders(folder); error && error.value() != EEXIST) {
    return error;
  }
  if (const std::error_code error = base::checkOwnedFolder(folder)) return error;

  char* resolved = ::realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) return databaseFailure(SQLITE_CANTOPEN);
  std::string real(resolved);
  std::free(resolved);

  auto dir = base::openOwnedFolder(real);
  if (!dir) return dir.error();
  const std::string name(History::kFileName);
  auto file = base::openPrivateFile(name, O_RDONLY, dir->get());
  if (!file) {
    const int error = file.error().value();
    return databaseFailure(error == ELOOP ? SQLITE_CANTOPEN_SYMLINK : SQLITE_CANTOPEN);
  }
  // An older file may have been made with another mode.
  if ((file->facts.st_mode & 07777) != 0600 && ::fchmod(file->fd.get(), 0600) != 0) {
    return databaseFailure(SQLITE_PERM);
  }
  databasePath = (real == "/" ? std::string() : real) + "/" + name;
  return std::nullopt;
}

}  // namespace

struct History::Statement {
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(m_statement); }
  void reset(sqlite3_stmt* statement) {
    sqlite3_finalize(m_statement);
    m_statement = statement;
  }
  sqlite3_stmt* get() const { return m_statement; }
  explicit operator bool() const { return m_statement != nullptr; }

 private:
  sqlite3_stmt* m_statement = nullptr;
};

// What one call of record carries from probe to probe.
struct History::RecordCall {
  const std::vector<Probe>& probes;
  double now;
  const std::string& ruleVersion;
  std::vector<Change> inserted = {};
  Statement insertEvent = {};
};

History::History(sqlite3* db) : m_db(db) {}

History::History(History&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_installation(std::move(other.m_installation)),
      m_protectedProfileBaseline(other.m_protectedProfileBaseline),
      m_ruleRebaselines(other.m_ruleRebaselines),
      m_unreadableBaselines(std::move(other.m_unreadableBaselines)) {}

History& History::operator=(History&& other) noexcept {
  if (this != &other) {
    if (m_db != nullptr) sqlite3_close(m_db);
    m_db = std::exchange(other.m_db, nullptr);
    m_installation = std::move(other.m_installation);
    m_protectedProfileBaseline = other.m_protectedProfileBaseline;
    m_ruleRebaselines = other.m_ruleRebaselines;
    m_unreadableBaselines = std::move(other.m_unreadableBaselines);
  }
  return *this;
}

History::~History() {
  if (m_db != nullptr) sqlite3_close(m_db);
}

base::Result<History, HistoryError> History::open(const std::filesystem::path& directory) {
  std::string path;
  if (Status failed = prepareDatabaseFile(directory, path)) {
    return base::Result<History, HistoryError>::failure(*failed);
  }
  return openDatabase(path.c_str(),
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW);
}

base::Result<History, HistoryError> History::openInMemory() {
  return openDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
}

base::Result<History, HistoryError> History::openDatabase(const char* name, int flags) {
  using Opened = base::Result<History, HistoryError>;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(name, &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close(db);
    return Opened::failure(databaseFailure(code));
  }
  History history(db);
  if (Status failed = history.initialize()) return Opened::failure(*failed);
  return history;
}

History::Status History::initialize() {
  sqlite3_extended_result_codes(m_db, 1);
  if (const int rc = sqlite3_busy_timeout(m_db, kBusyTimeoutMs); rc != SQLITE_OK) {
    return databaseFailure(rc);
  }
  if (Status failed = execute(kSchema.data())) return failed;

  std::set<std::string> columns;
  Status failed = query("PRAGMA table_info(events)", {}, [&](const Row& row) -> Status {
    if (row.size() > 1) columns.emplace(row[1]);
    return std::nullopt;
  });
  if (failed) return failed;
  if (!columns.contains("service")) {
    if ((failed = execute(kAddServiceColumn))) return failed;
  }
  if (!columns.contains("ref")) {
    if ((failed = execute(kAddRefColumn))) return failed;
  }
  if ((failed = execute(kObservationIndex))) return failed;

  const auto drawn = base::randomUuid();
  if (!drawn) return drawn.error();
  if ((failed = query("INSERT OR IGNORE INTO meta VALUES('installation',?)", {*drawn}))) {
    return failed;
  }
  return query("SELECT v FROM meta WHERE k='installation'", {}, [&](const Row& row) -> Status {
    m_installation = row.empty() ? std::string() : std::string(row[0]);
    return std::nullopt;
  });
}

History::Status History::execute(const char* sql) {
  const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return databaseFailure(rc);
  return std::nullopt;
}

History::Status History::prepare(const char* sql, Statement& statement) {
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(m_db, sql, -1, &prepared, nullptr) != SQLITE_OK) {
    const int code = sqlite3_extended_errcode(m_db);
    sqlite3_finalize(prepared);
    return databaseFailure(code);
  }
  statement.reset(prepared);
  return std::nullopt;
}

History::Status History::query(const char* sql, std::initializer_list<std::string_view> arguments,
                               const RowHandler& handler) {
  Statement statement;
  if (Status failed = prepare(sql, statement)) return failed;
  return run(statement.get(), arguments, handler);
}

History::Status History::run(sqlite3_stmt* statement,
                             std::initializer_list<std::string_view> arguments,
                             const RowHandler& handler) {
  // Leaves the statement ready for another run, whatever happens.
  struct Reset {
    sqlite3_stmt* statement;
    ~Reset() {
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
    }
  } reset{statement};
  int index = 1;
  for (const std::string_view argument : arguments) {
    // A null pointer would bind NULL; an empty text must stay an empty text.
    const char* text = argument.data() != nullptr ? argument.data() : "";
    // The texts outlive the run, and the bindings are cleared before it returns, so SQLite
    // need not copy them (a baseline body is large).
    const int rc =
        sqlite3_bind_text64(statement, index++, text, argument.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) return databaseFailure(rc);
  }
  Row row;
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) return databaseFailure(rc);
    const int count = sqlite3_data_count(statement);
    row.assign(static_cast<std::size_t>(count), std::string_view());
    for (int column = 0; column < count; ++column) {
      const unsigned char* text = sqlite3_column_text(statement, column);
      if (text != nullptr) {
        row[static_cast<std::size_t>(column)] =
            std::string_view(reinterpret_cast<const char*>(text),
                             static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
      }
    }
    if (handler) {
      if (Status failed = handler(row)) return failed;
    }
  }
}

History::Status History::transaction(const std::function<Status()>& body) {
  if (Status failed = execute("BEGIN IMMEDIATE")) return failed;
  Status failed;
  try {
    failed = body();
    if (!failed) failed = execute("COMMIT");
  } catch (...) {
    // A transaction left open would make every later BEGIN fail.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // SQLite may already have rolled back by itself (a full disk, an I/O error); ROLLBACK then
  // fails harmlessly, and the first error is the one that counts.
  if (failed) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  return failed;
}

std::string History::entryKey(std::string_view installation, std::string_view rowId) {
  std::string text;
  text.reserve(installation.size() + rowId.size());
  text.append(installation).append(rowId);
  return base::sha256Hex(text);
}

base::Result<std::vector<Change>, HistoryError> History::record(const std::vector<Probe>& probes,
                                                                TimePoint at,
                                                                const std::string& ruleVersion) {
  using Recorded = base::Result<std::vector<Change>, HistoryError>;
  m_protectedProfileBaseline = false;
  m_ruleRebaselines = 0;
  m_unreadableBaselines.clear();
  const double now = std::chrono::duration<double>(at.time_since_epoch()).count();
  RecordCall call{probes, now, ruleVersion};
  const Status failed = transaction([&]() -> Status {
    for (const Probe& probe : probes) {
      if (Status probeFailed = recordProbe(probe, call)) return probeFailed;
    }
    const std::string cutoff = decimal(now - kEventRetentionSeconds);
    return query("DELETE FROM events WHERE time < ?", {cutoff});
  });
  if (failed) {
    m_unreadableBaselines.clear();
    return Recorded::failure(*failed);
  }
  return std::move(call.inserted);
}

History::Status History::recordProbe(const Probe& probe, RecordCall& call) {
  if (!countsForHistory(probe)) return std::nullopt;
  if (!Probe::isValid(probe)) return AuditFailure::malformed();

  if (probe.source == "profiles") {
    const auto allowed = allowsProfileBaseline(probe, enrollmentState(call.probes));
    if (!allowed) return allowed.error();
    if (!*allowed) {
      m_protectedProfileBaseline = true;
      return std::nullopt;
    }
  }

  StoredBaseline stored;
  std::optional<DecodeError> unreadable;
  // A damaged row must not stop every later recording until the user clears the whole history:
  // the comparison treats it as no baseline and this call replaces it.
  Status failed = query("SELECT body FROM baseline WHERE source=?", {probe.source},
                        [&](const Row& row) -> Status {
                          auto decoded = decodeBaseline(row.empty() ? "" : row[0]);
                          if (decoded) {
                            stored.baseline = std::move(*decoded);
                          } else {
                            unreadable = decoded.error();
                          }
                          return std::nullopt;
                        });
  if (failed) return failed;
  stored.unreadable = unreadable.has_value();
  const std::string versionKey = "ruleVersion." + probe.source;
  if (tiedToRuleVersion(probe)) {
    failed = query("SELECT v FROM meta WHERE k=?", {versionKey}, [&](const Row& row) -> Status {
      stored.ruleVersion = row.empty() ? std::string() : std::string(row[0]);
      return std::nullopt;
    });
    if (failed) return failed;
  }

  BaselineComparison comparison =
      compareBaseline(probe, std::move(stored), m_installation, call.ruleVersion, call.now);
  if (comparison.rebaselined) ++m_ruleRebaselines;
  if (comparison.ruleVersionToStore) {
    failed = query("INSERT OR REPLACE INTO meta VALUES(?,?)",
                   {versionKey, *comparison.ruleVersionToStore});
    if (failed) return failed;
  }
  for (Change& change : comparison.changes) {
    if ((failed = insertEvent(change, call))) return failed;
  }
  if (comparison.baselineToStore) {
    const std::string body = encodeBaseline(*comparison.baselineToStore);
    failed = query("INSERT OR REPLACE INTO baseline VALUES(?,?)", {probe.source, body});
  } else if (comparison.dropStoredBaseline) {
    failed = query("DELETE FROM baseline WHERE source=?", {probe.source});
  }
  if (failed) return failed;
  if (unreadable) m_unreadableBaselines.push_back({probe.source, *unreadable});
  return std::nullopt;
}

History::Status History::insertEvent(Change& change, RecordCall& call) {
  const std::string time = decimal(change.time);
  const std::string risk = std::to_string(change.risk);
  const std::string service = change.service.value_or(std::string());
  const std::string reference = change.reference.value_or(std::string());
  // One prepared insert serves every event of the call.
  if (!call.insertEvent) {
    if (Status failed = prepare(kInsertEvent, call.insertEvent)) return failed;
  }
  if (Status failed = run(call.insertEvent.get(),
                          {time, change.source, change.category, change.kind, change.action,
                           change.before, change.after, risk, service, reference})) {
    return failed;
  }
  if (sqlite3_changes(m_db) == 0) return std::nullopt;  // an agent-log observation seen before
  change.id = sqlite3_last_insert_rowid(m_db);
  call.inserted.push_back(std::move(change));
  return std::nullopt;
}

base::Result<bool, HistoryError> History::allowsProfileBaseline(const Probe& probe,
                                                                std::string_view enrollment) {
  using Allowed = base::Result<bool, HistoryError>;
  const char* kWriteScope = "INSERT OR REPLACE INTO meta VALUES('profileDeviceScope',?)";
  const auto allow = [&](std::string_view flag) -> Allowed {
    if (Status failed = query(kWriteScope, {flag})) return Allowed::failure(*failed);
    return true;
  };
  if (probe.counters && !probe.counters->empty()) {
    const auto it = probe.counters->find("scope_device");
    if (it != probe.counters->end() && it->second > 0) return allow("1");
  }
  if (enrollment == "no") return allow("0");
  std::string flag;
  const Status failed =
      query("SELECT v FROM meta WHERE k='profileDeviceScope'", {}, [&](const Row& row) -> Status {
        flag = row.empty() ? std::string() : std::string(row[0]);
        return std::nullopt;
      });
  if (failed) return Allowed::failure(*failed);
  if (flag == "1") return false;
  return allow("0");
}

base::Result<std::vector<Change>, HistoryError> History::events() {
  using Read = base::Result<std::vector<Change>, HistoryError>;
  std::vector<Change> changes;
  const Status failed = query(kSelectEvents, {}, [&](const Row& row) -> Status {
    if (row.size() < 11) return std::nullopt;
    Change change;
    change.id = parsedOrZero<std::int64_t>(row[0]);
    change.time = parsedOrZero<double>(row[1]);
    change.source = row[2];
    change.category = row[3];
    change.kind = row[4];
    change.action = row[5];
    change.before = row[6];
    change.after = row[7];
    change.risk = parsedOrZero<std::int64_t>(row[8]);
    if (isMember(protocol::kServices, row[9])) change.service = std::string(row[9]);
    if (row[10].size() == 64 && isHexDigits(row[10])) change.reference = std::string(row[10]);

    const auto isStateOrEmpty = [](const std::string& state) {
      return state.empty() || isMember(protocol::kStates, state);
    };
    const bool keep = isSource(change.source) && std::isfinite(change.time) && change.risk >= 0 &&
                      change.risk <= 3 && isMember(protocol::kCategories, change.category) &&
                      isMember(protocol::kKinds, change.kind) &&
                      (change.action == "added" || change.action == "removed" ||
                       change.action == "observed" || change.action == "modified") &&
                      isStateOrEmpty(change.before) && isStateOrEmpty(change.after);
    if (keep) changes.push_back(std::move(change));
    return std::nullopt;
  });
  if (failed) return Read::failure(*failed);
  return changes;
}

base::Result<std::monostate, HistoryError> History::clear() {
  using Cleared = base::Result<std::monostate, HistoryError>;
  const auto fresh = base::randomUuid();
  if (!fresh) return Cleared::failure(fresh.error());
  const Status failed = transaction([&]() -> Status {
    if (Status deleteFailed = execute(kClear)) return deleteFailed;
    return query("UPDATE meta SET v=? WHERE k='installation'", {*fresh});
  });
  if (failed) return Cleared::failure(*failed);
  m_installation = *fresh;
  return std::monostate{};
}

}  // namespace zorvan::auditcore
