#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "auditcore/Report.h"
#include "auditcore/tests/ReportFixture.h"
#include "base/Sha256.h"
#include "contracts/Product.h"

namespace zorvan::auditcore {
namespace {

using testing::kFixtureInstallation;
using testing::kFixtureNow;

const ReportFacts kFacts{"9.8.7", kFixtureNow};

// Compares with the committed golden file; ZORVAN_UPDATE_GOLDEN=1 rewrites it instead.
void expectGolden(const std::string& actual, const std::string& name) {
  const auto file = testing::reportFixture(name);
  if (std::getenv("ZORVAN_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << actual;
  }
  EXPECT_EQ(actual, testing::readBytes(file)) << "golden file " << file;
}

Finding row(std::string category, std::string kind, std::string state, std::string info = {},
            std::int64_t risk = 0) {
  static int next = 0;
  const std::string n = std::to_string(++next);
  Finding f;
  f.id = std::string(32 - n.size(), '0') + n;
  f.category = std::move(category);
  f.kind = std::move(kind);
  f.state = std::move(state);
  f.info = std::move(info);
  f.risk = risk;
  return f;
}

Probe probe(std::string source, std::vector<Finding> rows) {
  Probe p;
  p.source = std::move(source);
  p.status = "ok";
  p.rows = std::move(rows);
  return p;
}

Change change(double time, std::string action = "added", std::string before = {},
              std::string after = "installed") {
  Change c;
  c.id = 1;
  c.time = time;
  c.source = "profiles";
  c.category = "profiles";
  c.kind = "profile";
  c.action = std::move(action);
  c.before = std::move(before);
  c.after = std::move(after);
  return c;
}

double seconds(TimePoint at) {
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

std::string markdownOf(const Snapshot& snapshot, const std::vector<Change>& events = {},
                       std::int64_t days = 7) {
  return Report::make(snapshot, events, days, true, kFixtureInstallation, kFacts);
}

TEST(Report, MarkdownMatchesGoldenFile) {
  const auto input = testing::loadReportInput();
  expectGolden(markdownOf(input.snapshot, input.events), "report.md");
}

TEST(Report, JsonMatchesGoldenFileWithSortedKeys) {
  const auto input = testing::loadReportInput();
  const std::string json =
      Report::make(input.snapshot, input.events, 7, false, kFixtureInstallation, kFacts);
  expectGolden(json, "report.json");

  const auto parsed = nlohmann::ordered_json::parse(json);
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"date", "days", "differingPermissions", "enrollment",
                                            "events", "installation", "matchedPermissions",
                                            "probes", "rules", "score", "version"}));
  keys.clear();
  for (const auto& [key, value] : parsed.at("events").at(0).items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"action", "after", "before", "category", "id", "kind",
                                            "risk", "source", "time"}));
  EXPECT_EQ(parsed.at("events").at(0).at("time").get<double>(), 1715400000.5);
}

TEST(Report, PseudonymIsAStableSaltedDigestOfTheInstallation) {
  const std::string name = Report::pseudonym(kFixtureInstallation);
  EXPECT_EQ(name.size(), 12u);
  EXPECT_EQ(name, Report::pseudonym(kFixtureInstallation));
  EXPECT_NE(name, Report::pseudonym("6F1D2C3B-4A59-4E8D-9C7B-0A1B2C3D4E50"));
  // Salted: not a prefix of the identifier's plain digest.
  EXPECT_NE(name, base::sha256Hex(kFixtureInstallation).substr(0, 12));
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);

  const auto json =
      nlohmann::json::parse(Report::make(Snapshot(), {}, 30, false, kFixtureInstallation, kFacts));
  EXPECT_EQ(json.at("installation"), name);
}

TEST(Report, KeepsOnlyVocabularyChangesInsideTheWindow) {
  const double start = seconds(kFixtureNow) - 7 * 86400.0;
  struct Case {
    const char* label;
    Change change;
    bool kept;
  };
  Change unified = change(start + 5, "observed", "", "observed");
  unified.source = "unified";
  Change badSource = change(start + 5);
  badSource.source = "Profiles";
  Change badCategory = change(start + 5);
  badCategory.category = "network";
  Change badKind = change(start + 5);
  badKind.kind = "Profile";
  Change knownService = change(start + 5);
  knownService.service = "Camera";
  Change unknownService = change(start + 5);
  unknownService.service = "camera";
  Change riskThree = change(start + 5);
  riskThree.risk = 3;
  Change riskFour = change(start + 5);
  riskFour.risk = 4;
  Change negativeRisk = change(start + 5);
  negativeRisk.risk = -1;
  const std::vector<Case> cases = {
      {"exactly at the window's start", change(start), true},
      {"a millisecond before the start", change(start - 0.001), false},
      {"in the future", change(seconds(kFixtureNow) + 86400), true},
      {"not a number", change(std::numeric_limits<double>::quiet_NaN()), false},
      {"infinitely late", change(std::numeric_limits<double>::infinity()), false},
      {"added with an empty before", change(start + 5, "added", "", "installed"), true},
      {"removed with an empty after", change(start + 5, "removed", "installed", ""), true},
      {"before outside the states", change(start + 5, "modified", "gone", "installed"), false},
      {"after outside the states", change(start + 5, "modified", "installed", "Installed"), false},
      {"unknown action", change(start + 5, "changed"), false},
      {"activity source", unified, true},
      {"unknown source", badSource, false},
      {"unknown category", badCategory, false},
      {"unknown kind", badKind, false},
      {"known service", knownService, true},
      {"unknown service", unknownService, false},
      {"risk 3", riskThree, true},
      {"risk 4", riskFour, false},
      {"negative risk", negativeRisk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto json = nlohmann::json::parse(
        Report::make(Snapshot(), {c.change}, 7, false, kFixtureInstallation, kFacts));
    EXPECT_EQ(json.at("events").size(), c.kept ? 1u : 0u);
  }
}

TEST(Report, ChangeLinesShowServiceOrKindAndWholeSecondsUtc) {
  Change withService = change(1715400000.999, "modified", "allow", "deny");
  withService.service = "ScreenCapture";
  const Change withoutService = change(1715400000.0);
  const std::string text = markdownOf(Snapshot(), {withService, withoutService});
  EXPECT_TRUE(
      text.ends_with("## Last 7 days\n\n"
                     "- 2024-05-11T04:00:00Z · profiles · ScreenCapture · modified · allow → deny\n"
                     "- 2024-05-11T04:00:00Z · profiles · profile · added ·  → installed\n"))
      << text;
}

TEST(Report, GroupsFindingsByVocabularyWordsSortedByCodePoint) {
  Finding screenA = row("privacy", "user", "allow", "ScreenCapture");
  screenA.name = "First app";
  Finding screenB = row("privacy", "user", "allow", "ScreenCapture");
  screenB.name = "Second app";
  const Snapshot snapshot(
      {probe("userTCC", {screenA, screenB, row("privacy", "user", "allow", "NotAService")}),
       probe("launch", {row("extensions", "launchAgent", "active", "ScreenCapture")}),
       probe("certificates", {row("certificates", "rootCA", "trusted")})},
      std::nullopt, "1");
  const std::string text = markdownOf(snapshot);
  EXPECT_NE(text.find("|---|---|---|---|---:|\n"
                      "| certificates | rootCA | — | trusted | 1 |\n"
                      "| extensions | launchAgent | — | active | 1 |\n"
                      "| privacy | user | ScreenCapture | allow | 2 |\n"
                      "| privacy | user | — | allow | 1 |\n\n"),
            std::string::npos)
      << text;
}

TEST(Report, InvalidProbesLeaveNoTrace) {
  Probe oversized = probe("agents", {});
  for (int i = 0; i < 3001; ++i) oversized.rows.push_back(row("agents", "agent", "active", {}, 3));
  Probe shortId = probe("certificates", {row("certificates", "rootCA", "trusted", {}, 3)});
  shortId.rows[0].id.pop_back();
  Probe unknownStatus = probe("launch", {row("extensions", "launchDaemon", "active", {}, 3)});
  unknownStatus.status = "OK";
  Probe unknownSource = probe("kexts", {row("extensions", "network", "active", {}, 3)});
  const Probe kept = probe("fv.status", {row("disk", "status", "yes", {}, 1)});
  const Snapshot snapshot({oversized, shortId, unknownStatus, unknownSource, kept},
                          TimePoint{std::chrono::seconds(0)}, "1");

  const std::string text = markdownOf(snapshot);
  EXPECT_NE(text.find("Exposure index **5/100**"), std::string::npos) << text;
  EXPECT_NE(text.find("|---|---|---:|---:|---:|\n| fv.status | ok | 1 | 0 | 0 |\n\n## Findings"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("|---|---|---|---|---:|\n| disk | status | — | yes | 1 |\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n1970-01-01T00:00:00Z · "), std::string::npos);

  const auto json =
      nlohmann::json::parse(Report::make(snapshot, {}, 7, false, kFixtureInstallation, kFacts));
  EXPECT_EQ(json.at("score"), 5);
  ASSERT_EQ(json.at("probes").size(), 1u);
  EXPECT_EQ(json.at("probes").at(0).at("source"), "fv.status");
}

TEST(Report, EmptySnapshotWithoutDateOrChanges) {
  const std::string text = markdownOf(Snapshot(), {}, 30);
  const std::string pseudonym = Report::pseudonym(kFixtureInstallation);
  EXPECT_EQ(text,
            "# Zorvan · 9.8.7 · Rules \n"
            "\n"
            "unknown · " +
                pseudonym +
                "\n"
                "\n"
                "MDM enrollment **unknown** · Exposure index **0/100**\n"
                "\n"
                "Policy evidence alone does not prove actual access. Coverage depends on "
                "permissions.\n"
                "\n"
                "Correlated PPPC/TCC permissions: 0. Different decisions: 0.\n"
                "\n"
                "| Probe | Status | Rows | Errors | ms |\n"
                "|---|---|---:|---:|---:|\n"
                "\n"
                "## Findings\n"
                "\n"
                "| Category | Type | Service | State | Count |\n"
                "|---|---|---|---|---:|\n"
                "\n"
                "## Last 30 days\n"
                "\n");

  const auto json =
      nlohmann::json::parse(Report::make(Snapshot(), {}, 30, false, kFixtureInstallation, kFacts));
  EXPECT_EQ(json.at("date"), "unknown");
  EXPECT_EQ(json.at("days"), 30);
  EXPECT_EQ(json.at("events"), nlohmann::json::array());
  EXPECT_EQ(json.at("probes"), nlohmann::json::array());
}

TEST(Report, ProductionFactsUseTheProductVersion) {
  const std::string text = Report::make(Snapshot(), {}, 1, true, kFixtureInstallation);
  EXPECT_TRUE(text.starts_with("# Zorvan · " + contracts::Product::version() + " · Rules "));
}

}  // namespace
}  // namespace zorvan::auditcore
