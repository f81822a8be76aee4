#include "auditcore/Diagnostics.h"

#include <sys/utsname.h>

#include <array>
#include <chrono>
#include <nlohmann/json.hpp>

#include "auditcore/DiagnosticsLog.h"
#include "auditcore/ManagementOverview.h"
#include "auditcore/Report.h"
#include "auditcore/ReportTime.h"
#include "contracts/AppLogger.h"
#include "contracts/Product.h"

namespace zorvan::auditcore {

namespace {

constexpr int kSchema = 1;

}  // namespace

std::string Diagnostics::systemVersion(std::string_view release) {
  std::array<std::uint64_t, 3> parts{};
  std::size_t at = 0;
  for (std::size_t part = 0; part < parts.size(); ++part) {
    if (part > 0) {
      if (at >= release.size() || release[at] != '.') break;
      ++at;
    }
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < release.size() && release[at] >= '0' && release[at] <= '9' &&
           value < 1'000'000'000) {
      value = value * 10 + static_cast<std::uint64_t>(release[at] - '0');
      ++at;
    }
    if (at == start) break;
    parts[part] = value;
  }
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

DiagnosticsFacts Diagnostics::currentFacts() {
  DiagnosticsFacts facts;
  facts.version = contracts::Product::version();
  facts.build = contracts::Product::build();
  facts.architecture = contracts::Product::architecture();
  struct utsname names {};
  facts.systemVersion = systemVersion(::uname(&names) == 0 ? names.release : "");
  facts.now = std::chrono::system_clock::now();
  return facts;
}

std::string Diagnostics::make(const Snapshot& snapshot, const std::vector<Change>& changes,
                              std::string_view installation, bool deep,
                              const std::optional<std::filesystem::path>& logs) {
  const std::filesystem::path folder = logs ? *logs : contracts::AppLogger::shared().logDirectory();
  return make(snapshot, changes, installation, deep, folder, currentFacts());
}

std::string Diagnostics::make(const Snapshot& snapshot, const std::vector<Change>& changes,
                              std::string_view installation, bool deep,
                              const std::filesystem::path& logs, const DiagnosticsFacts& facts) {
  nlohmann::json events = nlohmann::json::array();
  for (const DiagnosticsEntry& entry : readEventLog(logs)) {
    events.push_back({{"code", entry.code}, {"metrics", entry.metrics}, {"time", entry.time}});
  }

  nlohmann::json management = nlohmann::json::object();
  for (const auto& [key, value] : ManagementOverview(snapshot).visibility()) {
    management[key] = value;
  }

  // nlohmann::json keeps object keys in a std::map, so every level comes out sorted.
  nlohmann::json document = nlohmann::json::object();
  document["schema"] = kSchema;
  document["created"] = isoDateTime(facts.now);
  document["macOS"] = facts.systemVersion;
  document["architecture"] = facts.architecture;
  document["build"] = facts.build;
  document["version"] = facts.version;
  document["rules"] = snapshot.ruleVersion();
  document["management"] = std::move(management);
  document["deep"] = deep;
  document["events"] = std::move(events);
  document["report"] =
      Report::jsonPayload(snapshot, changes, kReportDays, installation, {facts.version, facts.now});
  return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zorvan::auditcore
