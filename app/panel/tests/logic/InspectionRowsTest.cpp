#include <gtest/gtest.h>

#include <QLocale>

#include "app/panel/logic/InspectionRows.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"

namespace zorvan::panel {
namespace {

using testing::finding;
using testing::grant;
using testing::probe;
using testing::snapshotOf;

TEST(InspectionRows, SearchTextsInTheirOrder) {
  auditcore::Finding row = grant("a1", "permission", "com.jamf.agent", "allow", "s1", "Camera");
  row.vendor = "Jamf";
  row.origin = "Privacy Profile";
  row.organization = "Acme";
  row.serverHost = "mdm.acme.example";
  EXPECT_EQ(InspectionRows::searchTexts(row, "overrides", testing::germanText()),
            (QStringList{"com.jamf.agent", "Camera", "Jamf", "Privacy Profile", "Acme",
                         "mdm.acme.example", "permission", "permission", "Erlaubt", "Kamera",
                         "overrides", "Datenschutzvorgaben"}));
  const auditcore::Finding status = finding("f1", "disk", "status", "", "yes");
  EXPECT_EQ(
      InspectionRows::searchTexts(status, "", testing::germanText()),
      (QStringList{"", "", "", "", "", "", "status", "FileVault", "Verschlüsselt", "", "", ""}));
}

TEST(InspectionRows, OrdersEachCategoryOnce) {
  const InspectionRows rows(snapshotOf({probe("certificates", "ok",
                                              {finding("k1", "certificates", "rootCA", "b"),
                                               finding("k2", "certificates", "rootCA", "a")}),
                                        probe("enrollment", "ok",
                                              {finding("e1", "profiles", "dep", ""),
                                               finding("e2", "profiles", "enrollment", "")})}),
                            testing::englishText(), QLocale(QLocale::English));
  EXPECT_EQ(rows.ordered("certificates"), (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(rows.ordered("profiles"), (std::vector<std::size_t>{3, 2}));
  EXPECT_TRUE(rows.ordered("agents").empty());
  EXPECT_EQ(rows.source(2), "enrollment");
  EXPECT_EQ(rows.positionOf(rows.snapshot().rows()[3]), 3u);
  const auditcore::Finding copy = rows.snapshot().rows()[3];
  EXPECT_EQ(rows.positionOf(copy), InspectionRows::npos);
}

}  // namespace
}  // namespace zorvan::panel
