#pragma once

// Small findings, probes and snapshots for the list tests, and a small text table whose English
// and German texts differ, so a test can tell a translated text from its key.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/panel/logic/PanelText.h"
#include "auditcore/Finding.h"
#include "auditcore/Probe.h"
#include "auditcore/Snapshot.h"
#include "contracts/AuditStrings.h"

namespace zorvan::panel::testing {

inline auditcore::Finding finding(std::string id, std::string category, std::string kind,
                                  std::string name = {}, std::string state = "active") {
  auditcore::Finding row;
  row.id = std::move(id);
  row.category = std::move(category);
  row.kind = std::move(kind);
  row.name = std::move(name);
  row.state = std::move(state);
  return row;
}

// The row with one more field set.
inline auditcore::Finding withInfo(auditcore::Finding row, std::string info) {
  row.info = std::move(info);
  return row;
}

inline auditcore::Finding withVendor(auditcore::Finding row, std::string vendor) {
  row.vendor = std::move(vendor);
  return row;
}

inline auditcore::Finding withRisk(auditcore::Finding row, std::int64_t risk) {
  row.risk = risk;
  return row;
}

inline auditcore::Finding grant(std::string id, std::string kind, std::string name,
                                std::string state, std::string subject, std::string service) {
  auditcore::Finding row =
      finding(std::move(id), "privacy", std::move(kind), std::move(name), std::move(state));
  row.subject = std::move(subject);
  row.info = std::move(service);
  return row;
}

inline auditcore::Probe probe(std::string source, std::string status,
                              std::vector<auditcore::Finding> rows = {},
                              std::optional<std::map<std::string, std::int64_t>> counters = {}) {
  auditcore::Probe record;
  record.source = std::move(source);
  record.status = std::move(status);
  record.rows = std::move(rows);
  record.counters = std::move(counters);
  return record;
}

inline auditcore::Snapshot snapshotOf(std::vector<auditcore::Probe> probes) {
  return auditcore::Snapshot(std::move(probes),
                             auditcore::TimePoint(std::chrono::seconds(1749988800)), "1");
}

// key, English, German; every other language gets the English text.
inline const contracts::AuditTable& testTable() {
  static const contracts::AuditTable table = [] {
    const std::vector<std::array<const char*, 3>> texts = {
        {"allow", "Allowed", "Erlaubt"},
        {"deny", "Denied", "Verweigert"},
        {"Camera", "Camera", "Kamera"},
        {"systemTCC", "System privacy database", "Systemdatenbank"},
        {"overrides", "Privacy overrides", "Datenschutzvorgaben"},
        {"profiles", "Profiles", "Profile"},
        {"partial", "Partial", "Teilweise"},
        {"denied", "Denied", "Verweigert"},
        {"encrypted", "Encrypted", "Verschlüsselt"},
        {"networkExtension", "Network extension", "Netzwerkerweiterung"},
        {"rootCA", "Root certificate", "Stammzertifikat"},
    };
    std::string lines;
    for (const auto& [key, english, german] : texts) {
      lines += key;
      for (std::size_t language = 0; language < contracts::AppLanguage::kCount; ++language) {
        lines += '|';
        lines += language == contracts::AppLanguage(contracts::AppLanguage::german).index()
                     ? german
                     : english;
      }
      lines += '\n';
    }
    return contracts::AuditStrings::parse(lines);
  }();
  return table;
}

inline PanelText englishText() { return PanelText(testTable(), contracts::AppLanguage::english); }
inline PanelText germanText() { return PanelText(testTable(), contracts::AppLanguage::german); }

}  // namespace zorvan::panel::testing
