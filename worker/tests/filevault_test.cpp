#include "worker/coreworker/audit/profiles/filevault.h"

#include <gtest/gtest.h>

#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {
namespace {

using namespace std::string_literals;

TEST(FileVault, ReadsTheToolsAnswer) {
  struct Case {
    std::string text;
    Status status;
    std::string state;  // empty: no row
  };
  const std::vector<Case> cases = {
      {"FileVault is On.\n", Status::ok, "yes"},
      {"FILEVAULT IS ON.", Status::ok, "yes"},
      {"FileVault is Off.\n", Status::ok, "no"},
      {"FileVault is On.\nEncryption in progress: Percent completed = 12.3\n", Status::ok,
       "pending"},
      {"FileVault is Off.\nDecryption in progress: Percent completed = 99\n", Status::ok,
       "pending"},
      {"true\n", Status::ok, "yes"},
      {"  false  ", Status::ok, "no"},
      {"true.", Status::format, ""},
      {"", Status::format, ""},
      {"This command requires root access.", Status::denied, ""},
  };
  for (const auto& c : cases) {
    Probe probe;
    probe.source = "fv.status";
    fileVault(probe, "status", c.text);
    EXPECT_EQ(probe.status, c.status) << c.text;
    if (c.state.empty()) {
      EXPECT_TRUE(probe.rows.empty()) << c.text;
      EXPECT_EQ(probe.errors, 1) << c.text;
    } else {
      ASSERT_EQ(probe.rows.size(), 1u) << c.text;
      const Finding& row = probe.rows[0];
      EXPECT_EQ(row.state, c.state);
      EXPECT_EQ(row.category, "disk");
      EXPECT_EQ(row.kind, "status");
      EXPECT_EQ(row.id, digest("fv.status\0disk\0status\0status"s));
    }
  }
}

TEST(FileVault, LeavesAFailedRecordAlone) {
  Probe probe;
  probe.source = "fv.status";
  probe.status = Status::denied;
  fileVault(probe, "status", "FileVault is On.");
  EXPECT_TRUE(probe.rows.empty());
  EXPECT_EQ(probe.errors, 0);
}

}  // namespace
}  // namespace zorvan::worker
