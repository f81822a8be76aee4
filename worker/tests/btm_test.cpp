#include "worker/coreworker/audit/system/btm.h"

#include <gtest/gtest.h>

#include "worker/coreworker/audit/model/text.h"
#include "worker/tests/fake_runner.h"

namespace zorvan::worker {
namespace {

const char* const kHeader =
    "========================\n"
    " Records for UID 501 : 8C4F6E0A-2B1D-4E7A-9F3C-5D6E7F8A9B0C\n"
    "========================\n"
    "\n"
    " ServiceManagement migrated: true\n"
    " SharedFileList migrated: true\n"
    "\n"
    " Items:\n"
    "\n";

std::string item(int number, const std::string& name, const std::string& type,
                 const std::string& disposition, const std::string& identifier,
                 const std::string& team = "") {
  std::string out = " #" + std::to_string(number) + ":\n";
  out +=
      "                 UUID: 0A1B2C3D-0000-4000-8000-00000000000" + std::to_string(number) + "\n";
  out += "                 Name: " + name + "\n";
  if (!team.empty()) out += "      Team Identifier: " + team + "\n";
  out += "                 Type: " + type + "\n";
  if (!disposition.empty()) out += "          Disposition: " + disposition + "\n";
  if (!identifier.empty()) out += "           Identifier: " + identifier + "\n";
  out += "                  URL: file:///Applications/" + name + "/\n\n";
  return out;
}

Probe parse(const std::string& text) {
  Probe probe;
  probe.source = "btm";
  parseBtm(probe, *builtInRules(), text);
  return probe;
}

TEST(BackgroundItems, StateFromTheDisposition) {
  struct Case {
    std::string type;
    std::string disposition;
    std::string state;  // empty: no row
    int risk;
  };
  const std::vector<Case> cases = {
      {"app (0x2)", "[enabled, allowed, visible, notified] (0xb)", "", 0},
      {"app (0x2)", "[enabled, allowed, visible, managed] (0x1b)", "locked", 2},
      {"app (0x2)", "[enabled, allowed, visible, not managed] (0xb)", "", 0},
      {"app (0x2)", "[enabled, allowed, visible, unmanaged] (0xb)", "", 0},
      {"app (0x2)", "[enabled, forced] (0x41)", "locked", 2},
      {"app (0x2)", "[disabled, allowed, visible, managed] (0xa)", "inactive", 0},
      {"legacy launch agent (0x10008)", "[enabled, allowed, visible, notified] (0xb)", "active", 0},
      {"legacy launch daemon (0x10010)", "[something new] (0x0)", "unknown", 0},
  };
  for (const auto& c : cases) {
    const Probe probe =
        parse(kHeader + item(1, "Foo.app", c.type, c.disposition, "2.com.example.foo"));
    EXPECT_EQ(probe.status, Status::ok) << c.disposition;
    EXPECT_EQ(probe.counters.at("btm_parsed"), 1) << c.disposition;
    if (c.state.empty()) {
      EXPECT_TRUE(probe.rows.empty()) << c.type << " " << c.disposition;
      continue;
    }
    ASSERT_EQ(probe.rows.size(), 1u) << c.type << " " << c.disposition;
    const Finding& row = probe.rows[0];
    EXPECT_EQ(row.category, "extensions");
    EXPECT_EQ(row.kind, "background");
    EXPECT_EQ(row.state, c.state) << c.disposition;
    EXPECT_EQ(row.risk, c.risk) << c.disposition;
    EXPECT_EQ(row.info, c.type);
    EXPECT_EQ(row.name, "2.com.example.foo");
  }
}

TEST(BackgroundItems, SplitsADumpIntoItems) {
  const std::string dump =
      kHeader +
      item(1, "Falcon.app", "app (0x2)", "[enabled, allowed, visible, managed] (0x1b)",
           "com.crowdstrike.falcon.App", "X9E956P446") +
      item(2, "Notes Helper", "app (0x2)", "[enabled, allowed, visible, notified] (0xb)",
           "com.example.notes") +
      item(3, "/Library/LaunchDaemons/com.example.agent.plist", "legacy launch daemon (0x10010)",
           "[disabled, allowed, visible, notified] (0xa)", "") +
      // The same item printed by an older release: no "#n:" line, only its UUID line.
      "                 UUID: 0A1B2C3D-0000-4000-8000-0000000000ff\n"
      "                 Name: Zscaler\n"
      "                 Type: app (0x2)\n"
      "          Disposition: [enabled, allowed, visible, managed] (0x1b)\n"
      "           Identifier: com.zscaler.Zscaler\n"
      "      Team Identifier: PCBCQZJ7S7\n";
  const Probe probe = parse(dump);
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.counters.at("btm_parsed"), 4);
  ASSERT_EQ(probe.rows.size(), 3u);

  EXPECT_EQ(probe.rows[0].name, "com.crowdstrike.falcon.App");
  EXPECT_EQ(probe.rows[0].vendor, "CrowdStrike Falcon");
  EXPECT_EQ(probe.rows[0].teamApps, std::vector<std::string>{"CrowdStrike Falcon"});
  EXPECT_EQ(probe.rows[0].id, digest(std::string("btm\0extensions\0background\0", 26) +
                                     "com.crowdstrike.falcon.App"));

  // Without an identifier the name stands in, shown by its last path element.
  EXPECT_EQ(probe.rows[1].name, "com.example.agent.plist");
  EXPECT_EQ(probe.rows[1].state, "inactive");
  EXPECT_EQ(probe.rows[1].id, digest(std::string("btm\0extensions\0background\0", 26) +
                                     "/Library/LaunchDaemons/com.example.agent.plist"));

  EXPECT_EQ(probe.rows[2].name, "com.zscaler.Zscaler");
  EXPECT_EQ(probe.rows[2].vendor, "Zscaler");
  EXPECT_EQ(probe.rows[2].state, "locked");
}

TEST(BackgroundItems, ADumpWithoutDispositionsIsFormatUnlessEmpty) {
  EXPECT_EQ(parse(kHeader + std::string(" 0 items\n")).status, Status::ok);
  for (const std::string& text : {std::string(), std::string(kHeader), std::string("garbage")}) {
    const Probe probe = parse(text);
    EXPECT_EQ(probe.status, Status::format) << text;
    EXPECT_EQ(probe.errors, 1);
    EXPECT_TRUE(probe.rows.empty());
  }
}

TEST(BackgroundItems, ProbeRunsTheDumpTool) {
  FakeRunner runner;
  runner.on("/usr/bin/sfltool", {"dumpbtm"},
            FakeRunner::ok(kHeader + item(1, "Foo.app", "app (0x2)",
                                          "[enabled, allowed, visible, managed] (0x1b)",
                                          "com.example.foo")));
  Host host;
  host.runner = &runner;
  const Rules rules = *builtInRules();
  Probe probe;
  probe.source = "btm";
  probeBtm(probe, ScanContext{host, rules, Deadline::in(std::chrono::seconds(25)), {}});
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.read, 1);
  EXPECT_EQ(probe.rows.size(), 1u);

  FakeRunner refusing;
  refusing.on("/usr/bin/sfltool", {"dumpbtm"}, FakeRunner::failed(Status::denied));
  host.runner = &refusing;
  Probe denied;
  probeBtm(denied, ScanContext{host, rules, Deadline::in(std::chrono::seconds(25)), {}});
  EXPECT_EQ(denied.status, Status::denied);
  EXPECT_EQ(denied.errors, 1);
}

}  // namespace
}  // namespace zorvan::worker
