#include "worker/coreworker/audit/profiles/privacy_database.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "worker/coreworker/audit/model/command.h"
#include "worker/coreworker/audit/model/files.h"
#include "worker/coreworker/audit/model/json_events.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/profiles/privacy_services.h"

namespace zorvan::worker {
namespace {

using nlohmann::json;

constexpr const char* kSqlite = "/usr/bin/sqlite3";
// Nothing in the database may run code or change while we read it.
constexpr std::string_view kGuard = "PRAGMA trusted_schema=OFF; PRAGMA query_only=ON; ";

bool hasColumn(std::string_view columnsJson, std::string_view name) {
  return columnsJson.find("\"" + std::string(name) + "\"") != std::string_view::npos;
}

// One field of a row as sqlite3 wrote it: SQLite keeps whatever type was stored.
struct Field {
  enum class Type { absent, text, integer, real, other };
  Type type = Type::absent;
  std::string text{};
  std::int64_t integer = 0;
  double real = 0;
};

// The fields a row of the access query has (AS names).
enum Column { kService, kClient, kAuth, kReason, kTarget, kColumns };

using Row = std::array<Field, kColumns>;

// Reads sqlite3's -json output straight into rows of the query's fields, with no document tree:
// the whole text must be one JSON value; an array of objects gives one row per object; a repeated
// key keeps its last value. Anything else at the top or in the array makes the output unreadable.
class RowReader final : public JsonEvents {
 public:
  std::vector<Row> rows;
  bool shapeOk = true;

  bool null() override { return value(Field{.type = Field::Type::other}); }
  bool boolean(bool) override { return value(Field{.type = Field::Type::other}); }
  bool number_integer(number_integer_t n) override {
    return value(Field{.type = Field::Type::integer, .integer = n});
  }
  bool number_unsigned(number_unsigned_t n) override {
    return value(Field{.type = Field::Type::integer, .integer = static_cast<std::int64_t>(n)});
  }
  bool number_float(number_float_t d, const string_t&) override {
    return value(Field{.type = Field::Type::real, .real = d});
  }
  bool string(string_t& s) override {
    return value(Field{.type = Field::Type::text, .text = std::move(s)});
  }
  bool key(string_t& k) override {
    if (m_depth == 2) m_column = columnOf(k);
    return true;
  }

 private:
  static std::optional<Column> columnOf(std::string_view name) {
    static constexpr std::array<std::string_view, kColumns> kNames = {"service", "client", "auth",
                                                                      "reason", "target"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (name == kNames[i]) return static_cast<Column>(i);
    }
    return std::nullopt;
  }

  // The top level must be an array, and its elements objects.
  bool open(bool object) override {
    if ((m_depth == 0 && object) || (m_depth == 1 && !object)) shapeOk = false;
    if (m_depth == 1) rows.emplace_back();
    if (m_depth == 2) value(Field{.type = Field::Type::other});
    ++m_depth;
    return shapeOk;
  }
  bool close() override {
    --m_depth;
    return true;
  }
  bool value(Field field) {
    if (m_depth <= 1) {
      shapeOk = false;  // a scalar document, or a scalar in the array
    } else if (m_depth == 2 && m_column) {
      rows.back()[*m_column] = std::move(field);
    }
    return shapeOk;
  }

  int m_depth = 0;
  std::optional<Column> m_column;
};

std::string textField(const Row& row, Column column) {
  return row[column].type == Field::Type::text ? row[column].text : std::string();
}

std::optional<std::int64_t> integerField(const Row& row, Column column) {
  const Field& field = row[column];
  if (field.type == Field::Type::integer) return field.integer;
  if (field.type == Field::Type::real) {
    const double d = field.real;
    if (d >= -1e15 && d <= 1e15 && d == static_cast<double>(static_cast<std::int64_t>(d))) {
      return static_cast<std::int64_t>(d);
    }
  }
  return std::nullopt;
}

std::string decisionOf(std::int64_t auth) {
  switch (auth) {
    case 0:
      return "deny";
    case 2:
      return "allow";
    case 3:
      return "limited";
    default:
      return "unknown";
  }
}

}  // namespace

std::vector<std::string> sqliteArguments(const std::string& database, const std::string& sql) {
  return {"-batch", "-init", "/dev/null", "-safe", "-readonly", "-json", database, sql};
}

std::optional<std::string> accessQuery(Probe& probe, std::string_view columnsJson) {
  std::string auth;
  if (hasColumn(columnsJson, "auth_value")) {
    probe.count("modern_schema");
    auth = "auth_value";
  } else if (hasColumn(columnsJson, "allowed")) {
    probe.count("legacy_schema");
    auth = "2*allowed";
  } else {
    return std::nullopt;
  }
  std::string reason = "NULL";
  if (hasColumn(columnsJson, "auth_reason")) {
    probe.count("has_auth_reason");
    reason = "auth_reason";
  }
  std::string target = "''";
  if (hasColumn(columnsJson, "indirect_object_identifier")) {
    probe.count("indirect_target");
    target = "indirect_object_identifier";
  }
  // Appended piece by piece: GCC 12 takes operator+ on a temporary for a write past its end.
  std::string query(kGuard);
  query.append("SELECT service,client,").append(auth).append(" AS auth,").append(reason);
  query.append(" AS reason,").append(target).append(" AS target FROM access LIMIT 3001;");
  return query;
}

void parseTCC(Probe& probe, const Rules& rules, std::string_view output) {
  if (probe.status != Status::ok || trimAsciiSpace(output).empty()) return;
  RowReader reader;
  const std::string text = toValidUtf8(output);
  if (!json::sax_parse(text.begin(), text.end(), &reader) || !reader.shapeOk) {
    probe.invalid();
    return;
  }
  for (const Row& row : reader.rows) {
    const std::string service = serviceName(textField(row, kService));
    const std::string client = textField(row, kClient);
    const auto auth = integerField(row, kAuth);
    if (service.empty() || client.empty() || !auth) {
      probe.invalid();
      continue;
    }
    // A legacy database has no target column at all, older rows hold NULL there.
    const std::string target = textField(row, kTarget);

    const std::string decision = decisionOf(*auth);
    if (decision == "unknown") probe.count("auth_unknown");

    std::string kind = "local";
    const auto reason = integerField(row, kReason);
    if (reason && (*reason == 2 || *reason == 3)) {
      kind = "user";
      probe.count("user_decisions");
    } else if (reason && *reason == 6) {
      kind = "managed";
      probe.count("managed_decisions");
    } else {
      probe.count("other_decisions");
    }

    int risk = 0;
    if (decision == "allow" && kind == "managed") {
      auto weight = rules.policy.permissions.find(service);
      risk = weight == rules.policy.permissions.end() ? 1 : std::max(weight->second, 1);
    }

    std::string name = base(client);
    if (service == "AppleEvents" && !target.empty() && target != "UNUSED") {
      name += " \u2192 " + base(target);
    }
    const std::string subject = subjectKey(client, service, target);
    Finding& added = probe.add({.category = "privacy",
                                .kind = kind,
                                .key = subject,
                                .name = name,
                                .state = decision,
                                .info = service,
                                .vendor = rules.vendor(client, ""),
                                .risk = risk});
    added.subject = subject;
  }
}

void tcc(Probe& probe, const Host& host, const Rules& rules, const Deadline& deadline,
         const std::string& path) {
  // A relative path would depend on the working folder, and one that starts with "-" would reach
  // sqlite3 as an option.
  if (!path.starts_with('/')) {
    fail(probe, FileError::notExist);
    return;
  }
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) {
    fail(probe, fileErrorOf(errno));
    return;
  }
  if (!S_ISREG(facts.st_mode)) {
    probe.invalid();
    return;
  }
  std::string columnsQuery(kGuard);
  columnsQuery.append("SELECT name FROM pragma_table_info('access');");
  const std::string columns =
      cmd(probe, host, deadline, kSqlite, sqliteArguments(path, columnsQuery));
  if (probe.status != Status::ok) return;
  const auto query = accessQuery(probe, columns);
  if (!query) {
    probe.invalid();
    return;
  }
  const std::string output = cmd(probe, host, deadline, kSqlite, sqliteArguments(path, *query));
  parseTCC(probe, rules, output);
  probe.settlePartial();
}

void probeSystemTCC(Probe& probe, const ScanContext& context) {
  tcc(probe, context.host, context.rules, context.deadline, context.host.path(kPrivacyDatabase));
}

void probeUserTCC(Probe& probe, const ScanContext& context) {
  // Without a home folder the path would name the system database.
  if (context.host.home.empty()) {
    fail(probe, FileError::notExist);
    return;
  }
  tcc(probe, context.host, context.rules, context.deadline,
      context.host.home + std::string(kPrivacyDatabase));
}

}  // namespace zorvan::worker
