#pragma once

// The small snapshot fixture of the report and diagnostics tests: probes and changes of a managed
// Mac whose names, hosts, organisations and other free texts all contain the word "planted", so a
// test can tell whether any of them leaked into an exported document.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "auditcore/Change.h"
#include "auditcore/Snapshot.h"

namespace zorvan::auditcore::testing {

inline std::filesystem::path reportFixture(const std::string& name) {
  return std::filesystem::path(ZORVAN_AUDITCORE_FIXTURES) / "report" / name;
}

inline std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ReportInput {
  Snapshot snapshot;
  std::vector<Change> events;
};

inline ReportInput loadReportInput() {
  const auto document = nlohmann::json::parse(readBytes(reportFixture("snapshot.json")));
  std::vector<Probe> probes;
  for (const auto& value : document.at("probes")) {
    auto probe = Probe::decode(value);
    if (!probe) throw std::runtime_error("fixture probe does not decode");
    probes.push_back(*probe);
  }
  std::vector<Change> events;
  for (const auto& value : document.at("events")) {
    auto change = Change::decode(value);
    if (!change) throw std::runtime_error("fixture change does not decode");
    if (value.contains("reference")) change->reference = value["reference"].get<std::string>();
    events.push_back(*change);
  }
  const TimePoint updated{std::chrono::seconds(document.at("updated").get<std::int64_t>())};
  return {Snapshot(std::move(probes), updated, document.at("ruleVersion").get<std::string>()),
          std::move(events)};
}

// The installation identifier of the fixture; it must never appear in a document.
inline constexpr const char* kFixtureInstallation = "6F1D2C3B-4A59-4E8D-9C7B-0A1B2C3D4E5F";
// 2024-05-12T00:00:00Z: the fixture's changes fall into a 7-day window ending here.
inline const TimePoint kFixtureNow{std::chrono::seconds(1715472000)};

}  // namespace zorvan::auditcore::testing
