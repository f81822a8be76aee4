#include "worker/coreworker/audit/profiles/overrides.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "worker/coreworker/audit/model/decode.h"
#include "worker/tests/fixture_reader.h"
#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

using Counters = std::map<std::string, std::int64_t>;

const Rules& rules() {
  static const Rules built = *builtInRules();
  return built;
}

class OverridesProbe : public ::testing::Test {
 protected:
  OverridesProbe() { m_host.root = m_dir.path(); }

  void install(const std::string& bytes) const {
    const std::string path = m_host.path(kOverridesFile);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  Probe run() const {
    ScanContext context{m_host, rules(), Deadline::in(std::chrono::seconds(25)), std::nullopt};
    Probe probe;
    probe.source = "overrides";
    probeOverrides(probe, context);
    return probe;
  }

  TempDir m_dir;
  Host m_host;
};

TEST_F(OverridesProbe, ReadsManagedOverridesByClient) {
  const std::string file = fixture("tcc/MDMOverrides.plist");
  install(file);
  const Probe probe = run();
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.read, 1);
  EXPECT_EQ(probe.bytes, static_cast<std::int64_t>(file.size()));

  std::vector<std::string> rows;
  for (const Finding& row : probe.rows) {
    EXPECT_EQ(row.kind, "permission");
    rows.push_back(row.name + "|" + row.info + "|" + row.state + "|" + std::to_string(row.risk) +
                   "|" + row.vendor);
  }
  std::vector<std::string> expected = {
      "com.crowdstrike.falcon.Agent|SystemPolicyAllFiles|allow|3|CrowdStrike Falcon",
      "com.microsoft.intuneMDMAgent|ScreenCapture|deny|0|Microsoft Intune",
      "com.microsoft.intuneMDMAgent \u2192 com.apple.systemevents|AppleEvents|allow|2|"
      "Microsoft Intune",
      "sshd-keygen-wrapper|SystemPolicyAllFiles|allow|3|",
  };
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(probe.counters, (Counters{{"pppc_rules", 4}}));
}

TEST_F(OverridesProbe, ReportsWhatTheFileHolds) {
  struct Case {
    std::string name;
    std::string json;
    Status status;
    std::size_t rows;
    std::int64_t errors;
  };
  const std::vector<Case> cases = {
      {"nothing overridden", R"({"Services":{}})", Status::ok, 0, 0},
      {"an empty file", R"({})", Status::format, 0, 1},
      {"keys without rules", R"({"Version":1,"Other":{"a":"b"}})", Status::format, 0, 1},
      {"services without rules", R"({"Services":{"Camera":[]}})", Status::format, 0, 1},
      {"one incomplete rule beside a good one",
       R"({"com.a":{"kTCCServiceCamera":[{"Allowed":false},"x"]},"com.b":{"kTCCServiceCamera":false}})",
       Status::partial, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    probe.source = "overrides";
    overrides(probe, rules(), *decode(c.json));
    EXPECT_EQ(probe.status, c.status);
    EXPECT_EQ(probe.rows.size(), c.rows);
    EXPECT_EQ(probe.errors, c.errors);
  }
}

TEST_F(OverridesProbe, ReportsFileProblems) {
  EXPECT_EQ(run().status, Status::missing);
  EXPECT_EQ(run().counters, (Counters{{"files_missing", 1}}));

  install("neither a property list nor JSON");
  Probe probe = run();
  EXPECT_EQ(probe.status, Status::format);
  EXPECT_EQ(probe.errors, 1);
  EXPECT_EQ(probe.read, 0);

  const std::string path = m_host.path(kOverridesFile);
  std::filesystem::remove(path);
  const std::string elsewhere = m_dir / "elsewhere.plist";
  std::ofstream(elsewhere) << fixture("tcc/MDMOverrides.plist");
  std::filesystem::create_symlink(elsewhere, path);
  probe = run();
  EXPECT_EQ(probe.status, Status::format);
  EXPECT_EQ(probe.counters, (Counters{{"not_regular", 1}}));
  EXPECT_TRUE(probe.rows.empty());
}

}  // namespace
}  // namespace zorvan::worker
