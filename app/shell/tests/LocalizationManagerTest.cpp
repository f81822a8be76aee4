#include <gtest/gtest.h>

#include <map>

#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/tests/TestMain.h"

namespace zorvan::shell {
namespace {

using contracts::AppLanguage;

TEST(LocalizationManager, StartsFromTheStoredCodeElseTheEnvironmentAndWritesNothing) {
  struct Case {
    QVariant stored;  // invalid: nothing stored
    std::map<std::string, std::string> environment;
    AppLanguage expected;
  };
  const std::vector<Case> cases{
      {{}, {{"LANGUAGE", "de:fr"}, {"LANG", "ja_JP.UTF-8"}}, AppLanguage::german},
      {{}, {{"LANG", "ja_JP.UTF-8"}}, AppLanguage::japanese},
      {{}, {{"LANGUAGE", "zh_TW"}}, AppLanguage::traditionalChinese},
      {{}, {{"LC_ALL", "C"}, {"LANGUAGE", "de"}}, AppLanguage::english},
      {{}, {}, AppLanguage::english},
      {QString(""), {{"LANG", "ru_RU.UTF-8"}}, AppLanguage::russian},
      {QString("xx"), {{"LANG", "ja_JP.UTF-8"}}, AppLanguage::english},
      {QString("ko"), {{"LANG", "ja_JP.UTF-8"}}, AppLanguage::korean},
      {QString("Dark"), {{"LANG", "fr_FR.UTF-8"}}, AppLanguage::english},
      // Not a text: as if nothing were stored.
      {QVariant(5), {{"LANG", "it_IT.UTF-8"}}, AppLanguage::italian},
  };
  for (const Case& c : cases) {
    QMap<QString, QVariant> values;
    if (c.stored.isValid()) values.insert("com.zorvan.appLanguage", c.stored);
    MemoryPreferences preferences(values);
    const auto lookup = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    const LocalizationManager manager(preferences, contracts::systemPreferredLanguages(lookup));
    EXPECT_EQ(manager.language(), c.expected) << c.stored.toString().toStdString();
    EXPECT_EQ(preferences.writeCount(), 0);
  }
}

TEST(LocalizationManager, SetLanguageStoresWhilePublishingOnlyAnnounces) {
  MemoryPreferences preferences;
  LocalizationManager manager(preferences, {});
  std::vector<AppLanguage> announced;
  QObject::connect(&manager, &LocalizationManager::languageChanged,
                   [&](AppLanguage language) { announced.push_back(language); });

  manager.publishLanguage(AppLanguage::german);
  EXPECT_EQ(manager.language(), AppLanguage::german);
  EXPECT_FALSE(preferences.contains("com.zorvan.appLanguage"));

  manager.setLanguage(AppLanguage::simplifiedChinese);
  EXPECT_EQ(preferences.text("com.zorvan.appLanguage"), QString("zh-Hans"));
  EXPECT_EQ(announced,
            (std::vector<AppLanguage>{AppLanguage::german, AppLanguage::simplifiedChinese}));
}

}  // namespace
}  // namespace zorvan::shell
