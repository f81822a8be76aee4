#include <gtest/gtest.h>

#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/tests/TestMain.h"
#include "app/shell/text/DisplayLabels.h"

namespace zorvan::shell {
namespace {

using contracts::AppLanguage;
using contracts::AuditStrings;
using contracts::AuditTable;

TEST(DisplayLabels, FixedLabelsPrefixesAndAuditTexts) {
  const AuditTable& shipped = AuditStrings::values();
  ASSERT_FALSE(shipped.empty()) << "the resource bundle was not copied beside the test program";
  const AuditTable empty;
  enum Kind { source, value };
  struct Case {
    Kind kind;
    const char* word;
    AppLanguage language;
    const AuditTable& table;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {source, "status", AppLanguage::english, shipped, "FileVault"},
           {source, "fv.status", AppLanguage::japanese, shipped, "FileVault"},
           {source, "mdm", AppLanguage::german, shipped, "MDM"},
           {source, "ddm", AppLanguage::english, shipped, "DDM"},
           {source, "ai", AppLanguage::russian, shipped, "AI"},
           {source, "gatewayCA", AppLanguage::english, shipped, "SWG · Root certificate"},
           {source, "gatewayCA", AppLanguage::german, shipped, "SWG · Stammzertifikat"},
           {source, "gatewayCA", AppLanguage::english, empty, "SWG · rootCA"},
           {source, "fv.escrow", AppLanguage::english, shipped, "Recovery key escrow"},
           {source, "fv.somethingNew", AppLanguage::english, shipped, "somethingNew"},
           {source, "fv.", AppLanguage::english, shipped, ""},
           {source, "profiles", AppLanguage::japanese, shipped, "プロファイル"},
           {source, "MDM", AppLanguage::english, shipped, "MDM"},
           {source, "Status", AppLanguage::english, shipped, "Status"},
           {source, "profiles", AppLanguage::english, empty, "profiles"},
           {value, "yes", AppLanguage::english, shipped, "Encrypted"},
           {value, "no", AppLanguage::german, shipped, "Nicht verschlüsselt"},
           {value, "Yes", AppLanguage::english, shipped, "Yes"},
           {value, "allow", AppLanguage::english, shipped, "Allowed"},
           {value, "yes", AppLanguage::english, empty, "encrypted"},
       }) {
    const QString label = c.kind == source ? sourceDisplayLabel(c.word, c.table, c.language)
                                           : valueDisplayLabel(c.word, c.table, c.language);
    EXPECT_EQ(label, QString::fromUtf8(c.expected)) << c.word;
  }
}

TEST(DisplayLabels, UseTheCurrentLanguage) {
  LocalizationManager& manager = LocalizationManager::shared();
  const AppLanguage before = manager.language();
  manager.publishLanguage(AppLanguage::german);
  EXPECT_EQ(sourceDisplayLabel("gatewayCA"), QString::fromUtf8("SWG · Stammzertifikat"));
  EXPECT_EQ(valueDisplayLabel("yes"), QString::fromUtf8("Verschlüsselt"));
  manager.publishLanguage(before);
}

}  // namespace
}  // namespace zorvan::shell
