#include <gtest/gtest.h>

#include "app/panel/logic/DetailFacts.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"

namespace zorvan::panel {
namespace {

using auditcore::Finding;
using testing::finding;
using testing::grant;
using testing::probe;
using testing::snapshotOf;

PanelText english() {
  return PanelText(contracts::AuditStrings::values(), contracts::AppLanguage::english);
}

std::vector<std::pair<QString, QString>> labelsAndValues(const std::vector<FactRow>& rows) {
  std::vector<std::pair<QString, QString>> pairs;
  for (const FactRow& row : rows) pairs.emplace_back(row.label, row.value);
  return pairs;
}

const std::string kId = "0123456789abcdef0123456789abcdef";

TEST(DetailFacts, ListsOnlyTheRowsWhoseConditionHolds) {
  using Pairs = std::vector<std::pair<QString, QString>>;
  Finding mdm = finding(kId, "profiles", "mdm", "Acme MDM", "configured");
  Finding mdmWithVendor = mdm;
  mdmWithVendor.vendor = "Jamf";
  mdmWithVendor.organization = "Acme <b>Corp</b>";
  mdmWithVendor.serverHost = "mdm.acme.test";
  Finding profile = finding(kId, "profiles", "profile", "Wi-Fi", "installed");
  profile.vendor = "Acme";
  profile.origin = "Wi-Fi";
  Finding otherOrigin = profile;
  otherOrigin.origin = "Base settings";
  Finding privacy = grant(kId, "permission", "com.acme.agent", "allow", "s1", "Camera");
  Finding network = finding(kId, "extensions", "network", "Filter", "active");
  Finding status = finding(kId, "disk", "status", "", "yes");

  struct Case {
    const char* what;
    Finding row;
    std::optional<std::string> source;
    Pairs facts;
  };
  const std::vector<Case> cases = {
      {"no source: neither source nor type", mdm, std::nullopt, {}},
      {"mdm without vendor", mdm, "enrollment", {{"Source", "Enrollment"}, {"Type", "MDM"}}},
      {"mdm with vendor",
       mdmWithVendor,
       std::nullopt,
       {{"Organization", "Acme <b>Corp</b>"},
        {"Management platform", "Jamf"},
        {"Management server", "mdm.acme.test"}}},
      {"origin equal to the name", profile, std::nullopt, {{"Vendor", "Acme"}}},
      {"origin other than the name",
       otherOrigin,
       std::nullopt,
       {{"Vendor", "Acme"}, {"Configuration profile", "Base settings"}}},
      {"privacy", privacy, std::nullopt, {{"App", "com.acme.agent"}}},
      {"network extension",
       network,
       "extensions",
       {{"Source", "Extensions"}, {"Type", "Network extension"}}},
      {"status has no type", status, "fv.status", {{"Source", "FileVault"}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::vector<auditcore::Probe> probes;
    if (test.source) probes.push_back(probe(*test.source, "ok", {test.row}));
    const auditcore::Snapshot snapshot = snapshotOf(probes);
    EXPECT_EQ(labelsAndValues(detailFacts(test.row, snapshot, english())), test.facts);
  }
}

TEST(DetailFacts, ShowsInfoOutsidePrivacyAndTheTeamApps) {
  Finding certificate = testing::withInfo(finding(kId, "certificates", "root", "CA"), "AB:CD");
  EXPECT_EQ(detailInfo(certificate), QStringLiteral("AB:CD"));
  EXPECT_EQ(detailInfo(testing::withInfo(certificate, "")), std::nullopt);
  EXPECT_EQ(detailInfo(grant(kId, "permission", "a", "allow", "s", "Camera")), std::nullopt);

  EXPECT_EQ(teamAppsLine(certificate, english()), std::nullopt);
  certificate.teamApps = std::vector<std::string>{};
  EXPECT_EQ(teamAppsLine(certificate, english()), std::nullopt);
  certificate.teamApps = std::vector<std::string>{"Falcon", "Falcon Sensor"};
  EXPECT_EQ(teamAppsLine(certificate, english()),
            QStringLiteral("Apps from the same developer: Falcon · Falcon Sensor"));
}

TEST(DetailFacts, ComparesOnlyWithDeepScanningAndRelatedFindingsRowFirst) {
  const Finding managed = grant("11111111111111111111111111111111", "managed", "com.acme.agent",
                                "allow", "acme", "Camera");
  const Finding local = grant("22222222222222222222222222222222", "permission", "com.acme.agent",
                              "deny", "acme", "Camera");
  const Finding alone =
      grant("44444444444444444444444444444444", "permission", "other", "allow", "other", "Camera");
  const auditcore::Snapshot snapshot =
      snapshotOf({probe("overrides", "ok", {managed}), probe("systemTCC", "ok", {local, alone})});

  EXPECT_TRUE(comparisonRows(local, snapshot, false, english()).empty());
  EXPECT_TRUE(comparisonRows(alone, snapshot, true, english()).empty());
  const std::vector<FactRow> rows = comparisonRows(local, snapshot, true, english());
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0], (FactRow{local.id, "System privacy database", "Denied"}));
  EXPECT_EQ(rows[1], (FactRow{managed.id, "Privacy overrides", "Allowed"}));
}

}  // namespace
}  // namespace zorvan::panel
