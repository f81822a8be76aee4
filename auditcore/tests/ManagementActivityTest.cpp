#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "auditcore/LineReader.h"
#include "auditcore/ManagementActivity.h"

namespace zorvan::auditcore {
namespace {

using Activity = std::optional<ManagementActivity>;

std::string line(const std::string& processFields, const std::string& message) {
  return "{" + processFields + ",\"eventMessage\":\"" + message + "\",\"eventType\":\"logEvent\"}";
}

constexpr const char* kMdmPath = R"("processImagePath":"\/usr\/libexec\/mdmclient")";

TEST(ManagementActivity, ParseTable) {
  const Activity delivery = ManagementActivity{"delivery", "mdmclient"};
  const Activity sync = ManagementActivity{"sync", "mdmclient"};
  struct Case {
    const char* label;
    std::string line;
    Activity expected;
  };
  const std::vector<Case> cases = {
      {"mixed-case InstallProfile", line(kMdmPath, "Processing InstallProfile request"), delivery},
      {"upper-case message", line(kMdmPath, "PROCESSING INSTALLPROFILE REQUEST"), delivery},
      {"every delivery phrase: removeprofile", line(kMdmPath, "RemoveProfile"), delivery},
      {"install profile", line(kMdmPath, "will Install Profile now"), delivery},
      {"remove profile", line(kMdmPath, "remove profile x"), delivery},
      {"install certificate", line(kMdmPath, "Install Certificate y"), delivery},
      {"apply declaration", line(kMdmPath, "Apply Declaration z"), delivery},
      {"checkin", line(kMdmPath, "CheckIn started"), sync},
      {"check-in", line(kMdmPath, "Starting check-in"), sync},
      {"inventory", line(kMdmPath, "Inventory sent"), sync},
      {"declaration sync", line(kMdmPath, "Declaration Sync done"), sync},
      {"both kinds: delivery wins", line(kMdmPath, "remove profile after inventory"), delivery},
      {"neither kind", line(kMdmPath, "Processing DeviceInformation"), std::nullopt},
      {"process key when path missing", line(R"("process":"remotemanagementd")", "Check-In"),
       ManagementActivity{"sync", "remotemanagementd"}},
      {"numeric path refused despite process",
       line(R"("processImagePath":5,"process":"mdmclient")", "checkin"), std::nullopt},
      {"null path refused despite process",
       line(R"("processImagePath":null,"process":"mdmclient")", "checkin"), std::nullopt},
      {"trailing slash after the daemon",
       line(R"("processImagePath":"/usr/libexec/mdmclient/")", "checkin"), sync},
      {"bare daemon name", line(R"("processImagePath":"mdmclient")", "checkin"), sync},
      {"other process", line(R"("processImagePath":"/usr/libexec/mdmclientd")", "checkin"),
       std::nullopt},
      {"daemon name in other case",
       line(R"("processImagePath":"/usr/libexec/MDMClient")", "checkin"), std::nullopt},
      {"daemon as a folder", line(R"("processImagePath":"/mdmclient/other")", "checkin"),
       std::nullopt},
      {"only slashes", line(R"("processImagePath":"///")", "checkin"), std::nullopt},
      {"empty path", line(R"("processImagePath":"")", "checkin"), std::nullopt},
      {"no process at all", R"({"eventMessage":"checkin"})", std::nullopt},
      {"message missing", std::string("{") + kMdmPath + "}", std::nullopt},
      {"message not text", std::string("{") + kMdmPath + R"(,"eventMessage":["checkin"]})",
       std::nullopt},
      // The Kelvin sign lower-cases to an ASCII "k", so the phrase appears only after full
      // Unicode lower-casing.
      {"Kelvin sign lower-cases to k", line(kMdmPath, "Chec\xE2\x84\xAAIn"), sync},
      // A capital I with a dot lower-cases to "i" plus a combining dot, which breaks the phrase.
      {"dotted capital I keeps its dot", line(kMdmPath, "\xC4\xB0nventory"), std::nullopt},
      {"escaped Kelvin sign", line(kMdmPath, "chec\\u212Ain"), sync},
      {"top-level array", R"([{"processImagePath":"mdmclient","eventMessage":"checkin"}])",
       std::nullopt},
      {"not JSON", "Filtering the log data using \"process == \\\"mdmclient\\\"\"", std::nullopt},
      {"truncated JSON", line(kMdmPath, "checkin").substr(0, 40), std::nullopt},
      {"trailing garbage", line(kMdmPath, "checkin") + "x", std::nullopt},
      {"invalid UTF-8 in message", line(kMdmPath, "checkin \xFF"), std::nullopt},
      {"empty line", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ManagementActivity::parse(c.line), c.expected) << c.label;
  }
}

TEST(ManagementActivity, LinesOf64KiBOrMoreAreIgnored) {
  const std::string head = std::string("{") + kMdmPath + R"(,"eventMessage":"checkin )";
  const std::string tail = "\"}";
  const auto padded = [&](std::size_t total) {
    return head + std::string(total - head.size() - tail.size(), 'x') + tail;
  };
  EXPECT_EQ(ManagementActivity::parse(padded(65535)), (ManagementActivity{"sync", "mdmclient"}));
  EXPECT_EQ(ManagementActivity::parse(padded(65536)), std::nullopt);
  EXPECT_EQ(ManagementActivity::parse(padded(200000)), std::nullopt);
}

TEST(ManagementActivity, DeepNestingIsHandledWithoutCrashing) {
  const std::string nested = std::string(30000, '[') + std::string(30000, ']');
  const std::string text =
      std::string("{") + kMdmPath + R"(,"x":)" + nested + R"(,"eventMessage":"checkin"})";
  EXPECT_EQ(ManagementActivity::parse(text), (ManagementActivity{"sync", "mdmclient"}));
  EXPECT_EQ(ManagementActivity::parse(std::string(60000, '[')), std::nullopt);
}

TEST(ManagementActivity, RetryTable) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
      {-1, 5},  {0, 5},     {1, 15},        {2, 60},          {3, 300},
      {4, 300}, {100, 300}, {INT64_MIN, 5}, {INT64_MAX, 300},
  };
  for (const auto& [attempt, seconds] : cases) {
    EXPECT_EQ(ManagementActivity::retrySeconds(attempt), seconds) << attempt;
  }
}

TEST(ManagementActivity, RecognisesActivityInARecordedLogStream) {
  std::ifstream file(ZORVAN_AUDITCORE_FIXTURES "/log-stream.ndjson", std::ios::binary);
  ASSERT_TRUE(file) << "fixture log-stream.ndjson is missing";
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::string stream = bytes.str();

  // Fed in small uneven chunks, as a pipe delivers them.
  std::vector<ManagementActivity> found;
  std::size_t lines = 0;
  LineReader reader;
  const auto onLine = [&](std::string_view text) {
    ++lines;
    if (auto activity = ManagementActivity::parse(text)) found.push_back(*activity);
  };
  for (std::size_t at = 0; at < stream.size(); at += 97) {
    reader.feed(std::string_view(stream).substr(at, 97), onLine);
  }
  reader.finish(onLine);

  EXPECT_EQ(lines, 8u);
  const std::vector<ManagementActivity> expected = {
      {"delivery", "mdmclient"},
      {"sync", "remotemanagementd"},
      {"sync", "mdmclient"},
      {"delivery", "mdmclient"},
  };
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace zorvan::auditcore
