#pragma once

// Snapshots that give the overview its states: an enrolled Mac seen in full, a personal Mac, and a
// Mac whose enrollment could not be read.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "auditcore/Snapshot.h"

namespace zorvan::panel::testing {

inline auditcore::Finding overviewRow(std::string id, std::string category, std::string kind,
                                      std::string state) {
  auditcore::Finding row;
  row.id = std::string(32 - id.size(), '0') + id;
  row.category = std::move(category);
  row.kind = std::move(kind);
  row.name = "row " + row.id.substr(28);
  row.state = std::move(state);
  return row;
}

inline auditcore::Probe overviewProbe(std::string source, std::string status,
                                      std::vector<auditcore::Finding> rows,
                                      std::map<std::string, std::int64_t> counters = {}) {
  auditcore::Probe probe;
  probe.source = std::move(source);
  probe.status = std::move(status);
  probe.rows = std::move(rows);
  if (!counters.empty()) probe.counters = std::move(counters);
  return probe;
}

inline const auditcore::TimePoint kOverviewTime{std::chrono::seconds(1749988800)};

// Enrolled through "Acme & <Co>" on a Jamf server, 2 profiles, 1 agent, 1 root, FileVault on,
// escrow configured, 2 active extensions, 3 managed privacy permissions.
inline auditcore::Snapshot enrolledMac() {
  auditcore::Finding enrollment = overviewRow("1", "profiles", "enrollment", "yes");
  enrollment.vendor = "Jamf";
  enrollment.organization = "Acme & <Co>";
  enrollment.serverHost = "mdm.example.com";
  auditcore::Finding mdm = overviewRow("2", "profiles", "mdm", "installed");
  mdm.vendor = "Jamf";
  mdm.organization = "Acme & <Co>";
  mdm.serverHost = "mdm.example.com";
  std::vector<auditcore::Probe> probes = {
      overviewProbe("enrollment", "ok", {enrollment, overviewRow("3", "profiles", "dep", "yes")}),
      overviewProbe("profiles", "ok",
                    {mdm, overviewRow("4", "profiles", "profile", "installed"),
                     overviewRow("5", "profiles", "profile", "installed"),
                     overviewRow("6", "disk", "escrow", "configured")},
                    {{"scope_device", 1}}),
      overviewProbe("agents", "ok", {overviewRow("7", "agents", "agent", "active")}),
      overviewProbe("certificates", "ok", {overviewRow("8", "certificates", "rootCA", "active")}),
      overviewProbe("extensions", "ok",
                    {overviewRow("9", "extensions", "systemExtension", "active"),
                     overviewRow("10", "extensions", "network", "active")}),
      overviewProbe("fv.status", "ok", {overviewRow("11", "disk", "status", "yes")}),
      overviewProbe("overrides", "ok",
                    {overviewRow("12", "privacy", "override", "allowed"),
                     overviewRow("13", "privacy", "override", "allowed"),
                     overviewRow("14", "privacy", "override", "denied")})};
  return auditcore::Snapshot(std::move(probes), kOverviewTime, "1");
}

inline auditcore::Snapshot personalMac() {
  return auditcore::Snapshot(
      {overviewProbe("enrollment", "ok",
                     {overviewRow("1", "profiles", "enrollment", "no"),
                      overviewRow("2", "profiles", "dep", "no")}),
       overviewProbe("fv.status", "ok", {overviewRow("3", "disk", "status", "no")})},
      kOverviewTime, "1");
}

// Updated, but the enrollment probe failed.
inline auditcore::Snapshot unknownMac() {
  return auditcore::Snapshot({overviewProbe("enrollment", "error", {})}, kOverviewTime, "1");
}

}  // namespace zorvan::panel::testing
