#include "worker/coreworker/audit/profiles/privacy_database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "worker/coreworker/audit/model/command.h"
#include "worker/coreworker/audit/model/files.h"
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

std::string textField(const json& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : "";
}

// SQLite keeps whatever type was stored, so a decision may come back as a real number.
std::optional<std::int64_t> integerField(const json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    const double d = it->get<double>();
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
  return std::string(kGuard) + "SELECT service,client," + auth + " AS auth," + reason +
         " AS reason," + target + " AS target FROM access LIMIT 3001;";
}

void parseTCC(Probe& probe, const Rules& rules, std::string_view output) {
  if (probe.status != Status::ok || trimAsciiSpace(output).empty()) return;
  const json rows = json::parse(toValidUtf8(output), nullptr, false);
  if (!rows.is_array() ||
      !std::all_of(rows.begin(), rows.end(), [](const json& row) { return row.is_object(); })) {
    probe.invalid();
    return;
  }
  for (const json& row : rows) {
    const std::string service = serviceName(textField(row, "service"));
    const std::string client = textField(row, "client");
    const auto auth = integerField(row, "auth");
    if (service.empty() || client.empty() || !auth) {
      probe.invalid();
      continue;
    }
    // A legacy database has no target column at all, older rows hold NULL there.
    const std::string target = textField(row, "target");

    const std::string decision = decisionOf(*auth);
    if (decision == "unknown") probe.count("auth_unknown");

    std::string kind = "local";
    const auto reason = integerField(row, "reason");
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
  const std::string columns = cmd(
      probe, host, deadline, kSqlite,
      sqliteArguments(path, std::string(kGuard) + "SELECT name FROM pragma_table_info('access');"));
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
