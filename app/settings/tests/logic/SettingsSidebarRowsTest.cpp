#include <gtest/gtest.h>

#include "app/settings/logic/SettingsSidebarRows.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/settings/tests/logic/SettingsSidebarTestSupport.h"

namespace zorvan::settings {
namespace {

using contracts::AppLanguage;
using testing::hiding;
using testing::SidebarParts;

const SettingsSidebarProviderRow& checkRow(const std::vector<SettingsSidebarRow>& rows,
                                           const QString& id) {
  for (const SettingsSidebarRow& row : rows) {
    const auto* check = std::get_if<SettingsSidebarProviderRow>(&row);
    if (check && check->provider.id == id) return *check;
  }
  throw std::runtime_error("no row for " + id.toStdString());
}

TEST(SettingsSidebarRows, CheckRowValuesAndLabelsFollowShownAndDetected) {
  struct Case {
    QString id;
    int count;
    AppLanguage language;
    bool isEnabled;
    bool isDetected;
    QString countText;
    QString label;
  };
  SidebarParts parts(hiding({"agents", "history"}));
  parts.scan.setCount("disk", 1234);
  parts.scan.setCount("agents", 2);
  for (const Case& c : std::vector<Case>{
           {"disk", 1234, AppLanguage::english, true, true, "1,234",
            "Disk and device \u2014 Detected"},
           {"disk", 1234, AppLanguage::german, true, true, "1.234",
            "Festplatte und Gerät \u2014 Erkannt"},
           {"privacy", 0, AppLanguage::english, true, false, "", "Privacy"},
           {"agents", 2, AppLanguage::english, false, true, "2", "Agents \u2014 Disabled"},
           {"history", 0, AppLanguage::english, false, false, "", "History \u2014 Disabled"},
           {"agents", 2, AppLanguage::japanese, false, true, "2", "エージェント \u2014 無効"},
       }) {
    const auto rows = settingsSidebarRows(parts.store, parts.scan, "", c.language);
    const SettingsSidebarProviderRow& row = checkRow(rows, c.id);
    SCOPED_TRACE(c.id.toStdString() + " " + std::string(c.language.rawValue()));
    EXPECT_EQ(row.findingCount, c.count);
    EXPECT_EQ(row.isEnabled, c.isEnabled);
    EXPECT_EQ(row.isDetected, c.isDetected);
    EXPECT_EQ(row.countText, c.countText);
    EXPECT_EQ(row.accessibleLabel, c.label);
    EXPECT_FALSE(row.isScanning);
  }
}

TEST(SettingsSidebarRows, HeaderCountsEnabledChecksWhateverTheQueryOrSwitch) {
  SidebarParts parts(hiding({"privacy", "not-a-check"}));
  parts.store.setProvidersEnabledOnly(true);
  for (const QString& query : {QString(), QString("disk"), QString("zzz")}) {
    const auto rows = settingsSidebarRows(parts.store, parts.scan, query, AppLanguage::english);
    const auto header = std::find_if(rows.begin(), rows.end(), [](const SettingsSidebarRow& r) {
      return std::holds_alternative<SettingsSidebarChecksHeader>(r);
    });
    ASSERT_NE(header, rows.end());
    EXPECT_EQ(std::get<SettingsSidebarChecksHeader>(*header),
              (SettingsSidebarChecksHeader{"Checks", "7 on"}))
        << query.toStdString();
  }
  // Languages whose count does not lead: filled by our own substitution.
  for (const auto& [language, text] : std::vector<std::pair<AppLanguage, QString>>{
           {AppLanguage::german, "7 aktiv"}, {AppLanguage::spanish, "Activos: 7"}}) {
    const auto rows = settingsSidebarRows(parts.store, parts.scan, "", language);
    const int header = static_cast<int>(filteredAppPanes({}, language).size());
    EXPECT_EQ(std::get<SettingsSidebarChecksHeader>(rows[static_cast<std::size_t>(header)]).count,
              text);
  }
}

TEST(SettingsSidebarRows, ScanningMarksEveryCheckAndKeepsTheCounts) {
  SidebarParts parts;
  parts.scan.setCount("profiles", 3);
  parts.scan.setScanning(true);
  const auto rows = settingsSidebarRows(parts.store, parts.scan, "", AppLanguage::english);
  for (const QString& id : shell::defaultProviderIds()) {
    EXPECT_TRUE(checkRow(rows, id).isScanning) << id.toStdString();
  }
  EXPECT_TRUE(checkRow(rows, "profiles").isDetected);
  EXPECT_EQ(checkRow(rows, "profiles").countText, "3");
}

TEST(SettingsSidebarRows, RowEqualityIgnoresTheIconOnly) {
  SettingsSidebarProviderRow a;
  a.provider = {"disk", "Disk", "lock"};
  SettingsSidebarProviderRow b = a;
  b.provider.icon = "other";
  EXPECT_EQ(a, b);
  b.findingCount = 1;
  EXPECT_NE(a, b);
  b = a;
  b.provider.displayName = "Disque";
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace zorvan::settings
