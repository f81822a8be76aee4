#include "auditcore/Report.h"

#include <chrono>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "auditcore/ReportTime.h"
#include "base/Sha256.h"
#include "contracts/Product.h"
#include "protocol/Vocabulary.h"

namespace zorvan::auditcore {

namespace {

// Never change it: every earlier report's pseudonym would stop matching.
constexpr std::string_view kPseudonymPrefix = "zorvan-report/";
static_assert(kPseudonymPrefix.size() == 14);
constexpr std::size_t kPseudonymLength = 12;
constexpr double kSecondsPerDay = 86'400;

Snapshot validSnapshot(const Snapshot& snapshot) {
  std::vector<Probe> kept;
  for (const Probe& probe : snapshot.probes()) {
    if (Probe::isValid(probe)) kept.push_back(probe);
  }
  return Snapshot(std::move(kept), snapshot.updated(), snapshot.ruleVersion());
}

bool isStateOrEmpty(const std::string& word) { return word.empty() || protocol::isState(word); }

bool isReportable(const Change& change, double windowStart) {
  return std::isfinite(change.time) && change.time >= windowStart &&
         protocol::isRecordSource(change.source) && change.risk >= 0 && change.risk <= 3 &&
         protocol::isCategory(change.category) && protocol::isKind(change.kind) &&
         (change.action == "added" || change.action == "removed" || change.action == "observed" ||
          change.action == "modified") &&
         isStateOrEmpty(change.before) && isStateOrEmpty(change.after) &&
         (!change.service || protocol::isService(*change.service));
}

std::vector<Change> reportableChanges(const std::vector<Change>& events, std::int64_t days,
                                      TimePoint now) {
  // In floating point, so an absurd window cannot overflow: it only reaches further back.
  const double nowSeconds = std::chrono::duration<double>(now.time_since_epoch()).count();
  const double windowStart = nowSeconds - static_cast<double>(days) * kSecondsPerDay;
  std::vector<Change> kept;
  for (const Change& change : events) {
    if (isReportable(change, windowStart)) kept.push_back(change);
  }
  return kept;
}

std::string markdown(const Snapshot& snapshot, const std::vector<Change>& changes,
                     std::int64_t days, const std::string& date, const std::string& pseudonym,
                     const std::string& version) {
  std::vector<std::string> lines;
  lines.push_back("# Zorvan · " + version + " · Rules " + snapshot.ruleVersion());
  lines.emplace_back();
  lines.push_back(date + " · " + pseudonym);
  lines.emplace_back();
  lines.push_back("MDM enrollment **" + std::string(snapshot.enrollment()) +
                  "** · Exposure index **" + std::to_string(snapshot.score()) + "/100**");
  lines.emplace_back();
  lines.push_back(
      "Policy evidence alone does not prove actual access. Coverage depends on permissions.\n\n"
      "Correlated PPPC/TCC permissions: " +
      std::to_string(snapshot.matchedPermissions()) +
      ". Different decisions: " + std::to_string(snapshot.differingPermissions()) + ".");
  lines.emplace_back();
  lines.emplace_back("| Probe | Status | Rows | Errors | ms |");
  lines.emplace_back("|---|---|---:|---:|---:|");
  for (const Probe& probe : snapshot.probes()) {
    lines.push_back("| " + probe.source + " | " + probe.status + " | " +
                    std::to_string(probe.rows.size()) + " | " + std::to_string(probe.errors) +
                    " | " + std::to_string(probe.ms) + " |");
  }
  lines.emplace_back();
  lines.emplace_back("## Findings");
  lines.emplace_back();
  lines.emplace_back("| Category | Type | Service | State | Count |");
  lines.emplace_back("|---|---|---|---|---:|");
  std::map<std::string, std::size_t> groups;
  for (const Finding& row : snapshot.rows()) {
    const std::optional<std::string> service = row.service();
    ++groups[row.category + " | " + row.kind + " | " + (service ? *service : "—") + " | " +
             row.state];
  }
  // std::string compares bytes as unsigned, and UTF-8 byte order is code-point order.
  std::set<std::string> groupLines;
  for (const auto& [key, count] : groups) {
    groupLines.insert("| " + key + " | " + std::to_string(count) + " |");
  }
  lines.insert(lines.end(), groupLines.begin(), groupLines.end());
  lines.emplace_back();
  lines.push_back("## Last " + std::to_string(days) + " days");
  lines.emplace_back();
  for (const Change& change : changes) {
    lines.push_back("- " + isoDateTime(change.time) + " · " + change.source + " · " +
                    (change.service ? *change.service : change.kind) + " · " + change.action +
                    " · " + change.before + " → " + change.after);
  }

  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

nlohmann::json payloadOf(const Snapshot& snapshot, const std::vector<Change>& changes,
                         std::int64_t days, const std::string& date, const std::string& pseudonym,
                         const std::string& version) {
  // nlohmann::json keeps object keys in a std::map: sorted at every level, as tools expect.
  nlohmann::json payload = nlohmann::json::object();
  payload["version"] = version;
  payload["rules"] = snapshot.ruleVersion();
  payload["date"] = date;
  payload["installation"] = pseudonym;
  payload["enrollment"] = snapshot.enrollment();
  payload["score"] = snapshot.score();
  payload["days"] = days;
  payload["matchedPermissions"] = snapshot.matchedPermissions();
  payload["differingPermissions"] = snapshot.differingPermissions();
  nlohmann::json probes = nlohmann::json::array();
  for (const Probe& probe : snapshot.probes()) {
    probes.push_back(
        {{"source", probe.source}, {"status", probe.status}, {"metrics", probe.diagnostics()}});
  }
  payload["probes"] = std::move(probes);
  nlohmann::json events = nlohmann::json::array();
  for (const Change& change : changes) events.push_back(nlohmann::json(change.toJson()));
  payload["events"] = std::move(events);
  return payload;
}

std::string dateOf(const Snapshot& snapshot) {
  return snapshot.updated() ? isoDateTime(*snapshot.updated()) : "unknown";
}

}  // namespace

std::string Report::pseudonym(std::string_view installation) {
  std::string text(kPseudonymPrefix);
  text += installation;
  return base::sha256Hex(text).substr(0, kPseudonymLength);
}

std::string Report::make(const Snapshot& snapshot, const std::vector<Change>& events,
                         std::int64_t days, bool markdown, std::string_view installation) {
  return make(snapshot, events, days, markdown, installation,
              ReportFacts{contracts::Product::version(), std::chrono::system_clock::now()});
}

std::string Report::make(const Snapshot& snapshot, const std::vector<Change>& events,
                         std::int64_t days, bool markdownForm, std::string_view installation,
                         const ReportFacts& facts) {
  if (!markdownForm) {
    return jsonPayload(snapshot, events, days, installation, facts)
        .dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  const Snapshot checked = validSnapshot(snapshot);
  return markdown(checked, reportableChanges(events, days, facts.now), days, dateOf(checked),
                  pseudonym(installation), facts.version);
}

nlohmann::json Report::jsonPayload(const Snapshot& snapshot, const std::vector<Change>& events,
                                   std::int64_t days, std::string_view installation,
                                   const ReportFacts& facts) {
  const Snapshot checked = validSnapshot(snapshot);
  return payloadOf(checked, reportableChanges(events, days, facts.now), days, dateOf(checked),
                   pseudonym(installation), facts.version);
}

}  // namespace zorvan::auditcore
