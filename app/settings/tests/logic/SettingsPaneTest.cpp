#include <gtest/gtest.h>

#include "app/settings/logic/SettingsPane.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings {
namespace {

using contracts::AppLanguage;

const QSet<QString> kKnownIds{"profiles", "privacy", "disk"};

TEST(SettingsPane, DecodesOnlyExactStoredForms) {
  struct Case {
    QString stored;
    std::optional<SettingsPane> pane;
  };
  for (const Case& c : std::vector<Case>{
           {"", std::nullopt},
           {"general", SettingsPane::general()},
           {"appearance", SettingsPane::appearance()},
           {"privacy", SettingsPane::privacy()},
           {"updates", SettingsPane::updates()},
           {"about", SettingsPane::about()},
           {"Privacy", std::nullopt},
           {"general ", std::nullopt},
           {"provider:privacy", SettingsPane::provider("privacy")},
           {"provider:Privacy", std::nullopt},
           {"provider:nope", std::nullopt},
           {"provider:", std::nullopt},
           {"provider", std::nullopt},
       }) {
    EXPECT_EQ(SettingsPane::from(c.stored, kKnownIds), c.pane) << c.stored.toStdString();
  }
}

TEST(SettingsPane, StoredValueDecodesToTheSamePane) {
  for (const SettingsPane& pane :
       {SettingsPane::general(), SettingsPane::appearance(), SettingsPane::privacy(),
        SettingsPane::updates(), SettingsPane::about(), SettingsPane::provider("disk")}) {
    EXPECT_EQ(SettingsPane::from(pane.storedValue(), kKnownIds), pane)
        << pane.storedValue().toStdString();
  }
  EXPECT_EQ(SettingsPane::provider("disk").storedValue(), "provider:disk");
  EXPECT_EQ(SettingsPane::privacy().storedValue(), "privacy");
}

TEST(SettingsPane, EqualityComparesCaseAndIdentifier) {
  EXPECT_EQ(SettingsPane::provider("disk"), SettingsPane::provider("disk"));
  EXPECT_NE(SettingsPane::provider("disk"), SettingsPane::provider("Disk"));
  EXPECT_NE(SettingsPane::provider(""), SettingsPane::general());
  EXPECT_NE(SettingsPane::general(), SettingsPane::about());
}

TEST(SettingsPane, TitlesComeFromTheTextsAndTheGivenCatalog) {
  const std::vector<shell::Provider> catalog{{"disk", "Disk & Encryption", "lock"},
                                             {"privacy", "Privacy permissions", "hand.raised"}};
  struct Case {
    SettingsPane pane;
    AppLanguage language;
    QString title;
  };
  for (const Case& c : std::vector<Case>{
           {SettingsPane::general(), AppLanguage::english, "General"},
           {SettingsPane::appearance(), AppLanguage::english, "Appearance"},
           {SettingsPane::privacy(), AppLanguage::english, "Privacy & Security"},
           {SettingsPane::updates(), AppLanguage::english, "Updates"},
           {SettingsPane::about(), AppLanguage::english, "About"},
           {SettingsPane::general(), AppLanguage::japanese,
            shell::SettingsStrings::text("general", AppLanguage::japanese)},
           {SettingsPane::provider("disk"), AppLanguage::english, "Disk & Encryption"},
           // The catalog's name wins whatever the language: it was made in the current one.
           {SettingsPane::provider("privacy"), AppLanguage::japanese, "Privacy permissions"},
           {SettingsPane::provider("agents"), AppLanguage::english, "agents"},
       }) {
    EXPECT_EQ(c.pane.title(catalog, c.language), c.title) << c.pane.storedValue().toStdString();
  }
  EXPECT_NE(SettingsPane::general().title({}, AppLanguage::japanese), "General");
}

TEST(SettingsPane, TitleFollowsTheCurrentLanguageOnEveryCall) {
  shell::LocalizationManager& l10n = shell::LocalizationManager::shared();
  const AppLanguage before = l10n.language();
  l10n.publishLanguage(AppLanguage::english);
  EXPECT_EQ(SettingsPane::updates().title({}), "Updates");
  l10n.publishLanguage(AppLanguage::german);
  EXPECT_EQ(SettingsPane::updates().title({}),
            shell::SettingsStrings::text("updates", AppLanguage::german));
  l10n.publishLanguage(before);
}

}  // namespace
}  // namespace zorvan::settings
