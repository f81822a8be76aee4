#include <gtest/gtest.h>

#include <vector>

#include "app/panel/logic/PanelFooterContent.h"
#include "app/panel/tests/OverviewFixtures.h"
#include "app/panel/tests/PanelTestSupport.h"

namespace zorvan::panel {
namespace {

const PanelText kEnglish(contracts::AuditStrings::values(), contracts::AppLanguage::english);

// ICU writes a narrow no-break space before the AM/PM marker; compare with plain spaces.
QString plainSpaces(QString text) {
  return text.replace(QChar(0x202F), u' ').replace(QChar(0x00A0), u' ');
}

TEST(PanelFooterContent, WarningShowsAfterFailureOrPartialAndFailureWins) {
  struct Case {
    const char* name;
    auditcore::Snapshot snapshot;
    bool failure;
    std::optional<QString> toolTip;
  };
  const std::vector<Case> cases = {
      {"complete scan", testing::personalMac(), false, std::nullopt},
      {"partial scan", testing::unknownMac(), false,
       QStringLiteral("Partial \u00B7 Export Diagnostics\u2026")},
      {"failed scan", testing::personalMac(), true,
       QStringLiteral("The last scan failed \u00B7 Export Diagnostics\u2026")},
      {"failed and partial", testing::unknownMac(), true,
       QStringLiteral("The last scan failed \u00B7 Export Diagnostics\u2026")},
  };
  const ScanTimeFormat time("en_US", "UTC");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PanelFooterContent footer =
        panelFooterContent(kEnglish, c.snapshot, c.failure, false, time);
    EXPECT_EQ(footer.warningToolTip, c.toolTip);
    EXPECT_EQ(footer.warningLabel, QStringLiteral("Export Diagnostics\u2026"));
    EXPECT_EQ(footer.note, QStringLiteral("All checks run locally on this Mac"));
  }
}

TEST(PanelFooterContent, ScanToolTipAddsTheUpdateTimeInTheSystemLocale) {
  struct Case {
    const char* locale;
    const char* zone;
    QString toolTip;
  };
  const std::vector<Case> cases = {
      {"en_US", "Europe/Berlin", QStringLiteral("Scan Now \u00B7 2:00:00 PM")},
      {"de_DE", "Europe/Berlin", QStringLiteral("Scan Now \u00B7 14:00:00")},
      {"en_US", "America/New_York", QStringLiteral("Scan Now \u00B7 8:00:00 AM")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const ScanTimeFormat time(c.locale, c.zone);
    const PanelFooterContent footer =
        panelFooterContent(kEnglish, testing::personalMac(), false, false, time);
    EXPECT_EQ(plainSpaces(footer.scanToolTip), c.toolTip);
    EXPECT_EQ(footer.scanLabel, "Scan Now");
  }
  const ScanTimeFormat time("de_DE", "Europe/Berlin");
  const PanelFooterContent never = panelFooterContent(kEnglish, {}, false, true, time);
  EXPECT_EQ(never.scanToolTip, "Scan Now");
  EXPECT_TRUE(never.scanning);
}

}  // namespace
}  // namespace zorvan::panel
