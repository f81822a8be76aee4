// The audit core's persistent store: one SQLite file, kFileName, in the data folder (or, for a
// throwaway history, one in memory). It keeps per
// probe source the baseline of what the last accepted scan saw, the change events found against
// those baselines over the last 30 days, and a few meta values, among them the installation
// identifier that salts every stored and exported identifier.
//
// Opening (open()):
//   - the folder is made with its missing parents, each with mode 0700; an existing folder is
//     left as it is. It must then not be a symbolic link itself (ELOOP), must be a directory
//     (ENOTDIR) and must belong to the effective user (EPERM); these and a failure to make it are
//     platform errors (std::error_code). A path that merely runs through a symbolic link is fine:
//     it is resolved to its real path, and when that fails the opening fails with database 14.
//   - the file is created with mode 0600 from the start and opened without following a link: a
//     symbolic link in its place fails with database 1550 (SQLITE_CANTOPEN_SYMLINK), a special
//     file with database 14, and an existing file of another mode is set to 0600 (failure:
//     database 3). The rollback journal SQLite makes beside it takes the same mode.
//   - busy time-out 1,500 ms; the schema script (secure_delete on, the default rollback journal),
//     then the migration that adds events.service, events.ref and the unique index that lets each
//     agent-log observation in once; then the installation identifier is drawn once and read.
//
// Every statement is fixed text with bound text parameters, prepared and finalized per use;
// only the event insert is prepared once per record() call and reused for its events.
// Every SQLite failure is AuditFailure::database with SQLite's extended result code. Writes that
// belong together (record(), clear()) run in one BEGIN IMMEDIATE transaction and are rolled back
// on every error, so a failed or interrupted call leaves the file exactly as before it.
//
// Not thread-safe: the owner (the scan service) calls one operation at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "auditcore/AuditFailure.h"
#include "auditcore/BaselineComparison.h"
#include "auditcore/BaselineEntry.h"
#include "auditcore/Change.h"
#include "auditcore/DecodeError.h"
#include "auditcore/Probe.h"
#include "auditcore/Text.h"
#include "base/Result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zorvan::auditcore {

// What a history operation fails with: a database failure (or `malformed` for a probe that fails
// Probe::isValid) or a file-system error of the folder. A stored baseline that does not decode
// no longer fails a call (see record()); DecodeError stays an alternative for the callers that
// already name it.
using HistoryError = std::variant<AuditFailure, DecodeError, std::error_code>;

// A source whose stored baseline a record() call could not read, and why.
struct UnreadableBaseline {
  std::string source;
  DecodeError error;

  bool operator==(const UnreadableBaseline&) const = default;
};

class History {
 public:
  static constexpr std::string_view kFileName = "history.sqlite";
  static constexpr int kBusyTimeoutMs = 1500;
  static constexpr int kEventLimit = 10'000;
  // Event retention, and the oldest observation time accepted.
  static constexpr double kRetentionSeconds = kEventRetentionSeconds;

  // The schema script run at every opening (379 bytes); the migration follows it.
  static constexpr std::string_view kSchema =
      "PRAGMA secure_delete=ON;\n"
      "CREATE TABLE IF NOT EXISTS meta(k TEXT PRIMARY KEY,v TEXT NOT NULL);\n"
      "CREATE TABLE IF NOT EXISTS baseline(source TEXT PRIMARY KEY,body TEXT NOT NULL);\n"
      "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY,time REAL,source TEXT,"
      "category TEXT,kind TEXT,action TEXT,prior TEXT,current TEXT,risk INTEGER);\n"
      "CREATE INDEX IF NOT EXISTS recent ON events(time);";

  static base::Result<History, HistoryError> open(const std::filesystem::path& directory);
  // A throwaway history for one run (the headless diagnostics): the same schema, rules and
  // results as a file's, kept in memory only, so nothing reaches a disk; it starts empty with a
  // fresh installation identifier. Fails only when SQLite cannot allocate it.
  static base::Result<History, HistoryError> openInMemory();

  History(History&& other) noexcept;
  History& operator=(History&& other) noexcept;
  History(const History&) = delete;
  History& operator=(const History&) = delete;
  ~History();

  // The installation identifier: an upper-case canonical UUID, replaced only by clear().
  const std::string& installation() const { return m_installation; }
  // Whether the last record() call held the profiles baseline.
  bool protectedProfileBaseline() const { return m_protectedProfileBaseline; }
  // How many baselines the last record() call dropped because the rule version changed.
  std::int64_t ruleRebaselines() const { return m_ruleRebaselines; }
  // The stored baselines the last successful record() call found unreadable, in probe order;
  // empty after a failed call, since nothing of it was kept.
  const std::vector<UnreadableBaseline>& unreadableBaselines() const {
    return m_unreadableBaselines;
  }

  // Compares the probes of one scan (or one activity record) with the stored baselines, stores
  // the new baselines, inserts one event per difference, drops events older than 30 days, all in
  // one transaction, and returns the events actually inserted, in insertion order. Probes whose
  // status is not "ok" are skipped (an "agentLogs" probe also counts under "partial" and "limit");
  // a counted probe that fails Probe::isValid fails the call with `malformed`. After any error
  // nothing of the call is kept.
  // A stored baseline that does not decode (a damaged row) fails nothing: it counts as none for
  // its source, which reports no changes in this call, and the probe's rows replace it in the
  // same transaction (where the probe stores no baseline, the row is deleted); the other sources
  // are recorded as usual, the events stay, and unreadableBaselines() names the source.
  base::Result<std::vector<Change>, HistoryError> record(const std::vector<Probe>& probes,
                                                         TimePoint at,
                                                         const std::string& ruleVersion);

  // The newest events, at most kEventLimit, newest first (equal times: larger id first). Rows
  // outside the record vocabularies are skipped silently; an unparsable time or risk reads as 0.
  base::Result<std::vector<Change>, HistoryError> events();

  // Removes every baseline, event, the profile-scope flag and the per-source rule versions, and
  // draws a new installation identifier, in one transaction; on failure the old one stays.
  base::Result<std::monostate, HistoryError> clear();

  // SHA-256 hex of the installation identifier followed by a row's 32-digit id: a row's baseline
  // key and the `reference` of its events.
  static std::string entryKey(std::string_view installation, std::string_view rowId);

 private:
  using Status = std::optional<HistoryError>;
  // The texts of one result row (NULL reads as empty), valid only while the handler runs.
  using Row = std::vector<std::string_view>;
  using RowHandler = std::function<Status(const Row&)>;

  struct Statement;
  struct RecordCall;

  explicit History(sqlite3* db);
  // sqlite3_open_v2 of `name` with `flags`, then the schema and the installation identifier.
  static base::Result<History, HistoryError> openDatabase(const char* name, int flags);

  Status initialize();
  Status execute(const char* sql);
  Status prepare(const char* sql, Statement& statement);
  Status run(sqlite3_stmt* statement, std::initializer_list<std::string_view> arguments,
             const RowHandler& row = {});
  // prepare, run and finalize.
  Status query(const char* sql, std::initializer_list<std::string_view> arguments,
               const RowHandler& row = {});
  Status transaction(const std::function<Status()>& body);

  // Compares one record (BaselineComparison.h) and writes what the comparison asks for.
  Status recordProbe(const Probe& probe, RecordCall& call);
  // Inserts one event unless it is an agent-log observation stored before; an inserted event gets
  // its id and joins the call's results.
  Status insertEvent(Change& change, RecordCall& call);
  base::Result<bool, HistoryError> allowsProfileBaseline(const Probe& probe,
                                                         std::string_view enrollment);

  sqlite3* m_db = nullptr;
  std::string m_installation;
  bool m_protectedProfileBaseline = false;
  std::int64_t m_ruleRebaselines = 0;
  std::vector<UnreadableBaseline> m_unreadableBaselines;
};

}  // namespace zorvan::auditcore
