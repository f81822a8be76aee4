#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "auditcore/Probe.h"

namespace zorvan::auditcore {
namespace {

using nlohmann::json;

// A worker record as the worker writes it: counters last, rows sorted by id.
constexpr const char* kWorkerRecord = R"({
  "source": "profiles", "status": "partial", "exit": 0, "ms": 41, "bytes": 5120, "read": 2,
  "errors": 1,
  "rows": [
    {"id": "1f3a0c5e9b7d24680ace13579bdf0246", "category": "profiles", "kind": "profile",
     "name": "Wi-Fi", "state": "installed", "info": "com.example.wifi", "vendor": "",
     "risk": 0, "revision": "9e107d9d372bb6826bd81d3542a419d6",
     "organization": "Example Corp", "origin": "device"},
    {"id": "a3b1c2d3e4f50617283940a1b2c3d4e5", "category": "privacy", "kind": "permission",
     "name": "Zoom", "state": "allow", "info": "ScreenCapture", "vendor": "", "risk": 3,
     "revision": "", "subject": "5d41402abc4b2a76b9719d911017c592", "teamApps": ["zoom.us"]}
  ],
  "counters": {"payload_count": 4, "profile_count": 1, "scope_device": 1}
})";

Finding makeRow(std::string id, std::string category, std::string kind, std::string state,
                std::string info, std::int64_t risk) {
  Finding row;
  row.id = std::move(id);
  row.category = std::move(category);
  row.kind = std::move(kind);
  row.name = "name";
  row.state = std::move(state);
  row.info = std::move(info);
  row.risk = risk;
  return row;
}

Probe makeProbe(std::string source, std::string status = "ok") {
  Probe probe;
  probe.source = std::move(source);
  probe.status = std::move(status);
  return probe;
}

std::string hexId(std::size_t n) {
  std::string id = std::to_string(n);
  return std::string(32 - id.size(), '0') + id;
}

TEST(Probe, DecodesAWorkerRecord) {
  const auto decoded = Probe::decode(json::parse(kWorkerRecord));
  ASSERT_TRUE(decoded.ok()) << decoded.error().path;
  const Probe& probe = *decoded;
  EXPECT_EQ(probe.source, "profiles");
  EXPECT_EQ(probe.status, "partial");
  EXPECT_EQ(probe.bytes, 5120);
  ASSERT_EQ(probe.rows.size(), 2u);
  EXPECT_EQ(probe.rows[0].organization, "Example Corp");
  EXPECT_EQ(probe.rows[0].serverHost, std::nullopt);
  EXPECT_EQ(probe.rows[1].teamApps, std::vector<std::string>{"zoom.us"});
  ASSERT_TRUE(probe.counters.has_value());
  EXPECT_EQ(probe.counters->at("scope_device"), 1);
  EXPECT_TRUE(Probe::isValid(probe));
}

TEST(Probe, DecodingTable) {
  struct Case {
    const char* label;
    void (*change)(json&);
    bool ok;
    std::string errorPath;
  };
  const std::vector<Case> cases = {
      {"missing rows fails", [](json& j) { j.erase("rows"); }, false, "rows"},
      {"null rows fails", [](json& j) { j["rows"] = nullptr; }, false, "rows"},
      {"rows as object fails", [](json& j) { j["rows"] = json::object(); }, false, "rows"},
      {"missing status fails", [](json& j) { j.erase("status"); }, false, "status"},
      {"text exit fails", [](json& j) { j["exit"] = "0"; }, false, "exit"},
      {"a bad row fails the record", [](json& j) { j["rows"][1]["risk"] = "3"; }, false,
       "rows[1].risk"},
      {"a row missing its revision fails", [](json& j) { j["rows"][0].erase("revision"); }, false,
       "rows[0].revision"},
      {"a text counter fails", [](json& j) { j["counters"]["profile_count"] = "1"; }, false,
       "counters.profile_count"},
      {"counters as list fails", [](json& j) { j["counters"] = json::array(); }, false, "counters"},
      {"missing counters decodes", [](json& j) { j.erase("counters"); }, true, ""},
      {"null counters decodes", [](json& j) { j["counters"] = nullptr; }, true, ""},
      {"negative exit decodes", [](json& j) { j["exit"] = -1; }, true, ""},
      {"unknown keys are ignored", [](json& j) { j["future"] = json::array({1}); }, true, ""},
  };
  for (const Case& c : cases) {
    json value = json::parse(kWorkerRecord);
    c.change(value);
    const auto decoded = Probe::decode(value);
    ASSERT_EQ(decoded.ok(), c.ok) << c.label;
    if (!c.ok) {
      EXPECT_EQ(decoded.error().path, c.errorPath) << c.label;
    }
  }
}

TEST(Probe, MissingCountersAreAbsentNotEmpty) {
  json value = json::parse(kWorkerRecord);
  value.erase("counters");
  const auto decoded = Probe::decode(value);
  ASSERT_TRUE(decoded.ok());
  EXPECT_FALSE(decoded->counters.has_value());
  EXPECT_EQ(decoded->toJson().count("counters"), 0u);

  value["counters"] = json::object();
  const auto empty = Probe::decode(value);
  ASSERT_TRUE(empty.ok());
  ASSERT_TRUE(empty->counters.has_value());
  EXPECT_TRUE(empty->counters->empty());
  EXPECT_NE(*decoded, *empty);
}

TEST(Probe, EncodingKeepsDeclarationOrderAndRoundTrips) {
  const auto decoded = Probe::decode(json::parse(kWorkerRecord));
  ASSERT_TRUE(decoded.ok());
  const nlohmann::ordered_json encoded = decoded->toJson();
  std::vector<std::string> keys;
  for (const auto& item : encoded.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"source", "status", "exit", "ms", "bytes", "read",
                                            "errors", "rows", "counters"}));
  const auto again = Probe::decode(json::parse(encoded.dump()));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *decoded);
}

TEST(Probe, ValidityTable) {
  const Finding good = makeRow(hexId(1), "agents", "agent", "installed", "", 1);
  struct Case {
    const char* label;
    std::string source;
    std::string status;
    std::size_t rows;
    bool badLastRow;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"activity source", "unified", "ok", 1, false, true},
      {"activity source in upper case", "UNIFIED", "ok", 1, false, false},
      {"probe source", "fv.status", "off", 0, false, true},
      {"unknown source", "firewall", "ok", 0, false, false},
      {"source in other case", "systemtcc", "ok", 0, false, false},
      {"unknown status", "agents", "failed", 0, false, false},
      {"status in other case", "agents", "OK", 0, false, false},
      {"3000 rows", "agents", "limit", 3000, false, true},
      {"3001 rows", "agents", "limit", 3001, false, false},
      {"one bad row after good ones", "agents", "ok", 5, true, false},
  };
  for (const Case& c : cases) {
    Probe probe = makeProbe(c.source, c.status);
    probe.rows.assign(c.rows, good);
    if (c.badLastRow) probe.rows.back().state = "running";
    EXPECT_EQ(Probe::isValid(probe), c.valid) << c.label;
  }
}

TEST(Probe, CategoryOfEverySourceKind) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"profiles", "profiles"},
      {"enrollment", "profiles"},
      {"launch", "extensions"},
      {"btm", "extensions"},
      {"extensions", "extensions"},
      {"overrides", "privacy"},
      {"systemTCC", "privacy"},
      {"userTCC", "privacy"},
      {"agents", "agents"},
      {"agentLogs", "agents"},
      {"unified", "agents"},
      {"certificates", "certificates"},
      {"preferences", "preferences"},
      {"fv.status", "disk"},
      {"fv.haspersonalrecoverykey", "disk"},
      {"firewall", "disk"},
  };
  for (const auto& [source, category] : cases) {
    EXPECT_EQ(makeProbe(source).category(), category) << source;
  }
}

TEST(Probe, DiagnosticsWithoutCountersHoldExactlyTheSixNumbers) {
  Probe probe = makeProbe("agents");
  probe.exit = -1;
  probe.ms = 12;
  probe.bytes = 300;
  probe.read = 2;
  probe.errors = 1;
  const std::map<std::string, std::int64_t> expected = {{"exit", -1}, {"ms", 12},    {"bytes", 300},
                                                        {"read", 2},  {"errors", 1}, {"rows", 0}};
  EXPECT_EQ(probe.diagnostics(), expected);
}

TEST(Probe, DiagnosticsKeepOnlyKnownCounters) {
  Probe probe = makeProbe("profiles");
  probe.counters = std::map<std::string, std::int64_t>{{"scope_device", 2}, {"my_counter", 7}};
  const auto metrics = probe.diagnostics();
  EXPECT_EQ(metrics.at("scope_device"), 2);
  EXPECT_EQ(metrics.count("my_counter"), 0u);
  EXPECT_EQ(metrics.size(), 7u);
}

TEST(Probe, DiagnosticsTallyRows) {
  Probe probe = makeProbe("overrides");
  probe.rows = {
      makeRow(hexId(1), "privacy", "permission", "allow", "Camera", 2),
      makeRow(hexId(2), "privacy", "permission", "deny", "NotAService", 0),
      makeRow(hexId(3), "privacy", "managed", "allow", "Camera", 2),
  };
  const auto metrics = probe.diagnostics();
  EXPECT_EQ(metrics.at("svc_camera"), 2);
  EXPECT_EQ(metrics.at("risk_2"), 2);
  EXPECT_EQ(metrics.at("risk_0"), 1);
  EXPECT_EQ(metrics.at("state_allow"), 2);
  EXPECT_EQ(metrics.at("state_deny"), 1);
  EXPECT_EQ(metrics.at("kind_permission"), 2);
  EXPECT_EQ(metrics.at("kind_managed"), 1);
  EXPECT_EQ(metrics.at("rows"), 3);
  EXPECT_EQ(metrics.count("svc_notaservice"), 0u);
  EXPECT_EQ(metrics.size(), 6u + 7u);
}

TEST(Probe, DiagnosticsLowerCaseKindsAndStatesFully) {
  Probe probe = makeProbe("agents");
  probe.rows = {makeRow(hexId(1), "agents", "launchDaemon", "\xC3\x84KTIV", "", 0)};
  const auto metrics = probe.diagnostics();
  EXPECT_EQ(metrics.count("kind_launchdaemon"), 1u);
  EXPECT_EQ(metrics.count("state_\xC3\xA4ktiv"), 1u);
}

TEST(Probe, ActivityRecordHoldsOneObservedRowWithAFreshId) {
  const TimePoint at = std::chrono::system_clock::from_time_t(1709647620);
  const Probe first = *Probe::activity("delivery", "mdmclient", at);
  const Probe second = *Probe::activity("sync", "remotemanagementd", at);

  EXPECT_EQ(first.source, "unified");
  EXPECT_EQ(first.status, "ok");
  EXPECT_EQ(first.read, 1);
  EXPECT_EQ(first.exit + first.ms + first.bytes + first.errors, 0);
  EXPECT_FALSE(first.counters.has_value());
  ASSERT_EQ(first.rows.size(), 1u);
  const Finding& row = first.rows[0];
  EXPECT_EQ(row.category, "agents");
  EXPECT_EQ(row.kind, "delivery");
  EXPECT_EQ(row.name, "mdmclient");
  EXPECT_EQ(row.state, "observed");
  EXPECT_EQ(row.info, shortDateTimeText(at));
  EXPECT_FALSE(row.info.empty());
  EXPECT_EQ(row.risk, 0);
  EXPECT_FALSE(row.observed.has_value());
  EXPECT_FALSE(row.subject.has_value());
  ASSERT_EQ(row.id.size(), 32u);
  for (char c : row.id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << row.id;
  EXPECT_NE(row.id, second.rows[0].id);
  EXPECT_TRUE(Probe::isValid(first));
  EXPECT_TRUE(Probe::isValid(second));
  EXPECT_FALSE(Probe::isValid(*Probe::activity("Delivery", "mdmclient", at)));
}

TEST(Probe, ActivityIdsDoNotRepeat) {
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) {
    ids.insert(Probe::activity("sync", "mdmclient", TimePoint{})->rows[0].id);
  }
  EXPECT_EQ(ids.size(), 200u);
}

}  // namespace
}  // namespace zorvan::auditcore
