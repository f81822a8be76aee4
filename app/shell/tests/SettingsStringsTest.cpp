#include <gtest/gtest.h>

#include <set>

#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/tests/TestMain.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::shell {
namespace {

using contracts::AppLanguage;

// The "%@" and "%d" of a text in order, and whether any other "%" is left.
std::pair<QStringList, bool> placeholders(const QString& text) {
  QStringList found;
  bool stray = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') continue;
    if (i + 1 < text.size() && (text[i + 1] == u'@' || text[i + 1] == u'd')) {
      found.append(text.mid(i, 2));
      ++i;
    } else {
      stray = true;
    }
  }
  return {found, stray};
}

bool hasScript(const QString& text, std::initializer_list<QChar::Script> scripts) {
  for (const uint codePoint : text.toUcs4()) {
    const QChar::Script script = QChar::script(codePoint);
    if (std::find(scripts.begin(), scripts.end(), script) != scripts.end()) return true;
  }
  return false;
}

TEST(SettingsStrings, EveryKeyHasATextInEveryLanguageWithTheEnglishPlaceholders) {
  const auto table = settingsStringsTable();
  ASSERT_EQ(table.size(), 59u);
  std::set<std::string_view> keys;
  for (const SettingsStringsEntry& entry : table) {
    EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
    const auto english = placeholders(toQString(entry.texts[0]));
    EXPECT_FALSE(english.second) << entry.key;
    for (AppLanguage language : AppLanguage::allCases()) {
      const QString text = toQString(entry.texts[language.index()]);
      const std::string where = std::string(entry.key) + " / " + std::string(language.rawValue());
      EXPECT_FALSE(text.trimmed().isEmpty()) << where;
      EXPECT_EQ(placeholders(text), english) << where;
      EXPECT_EQ(text, text.trimmed()) << where;
      if (toQString(entry.texts[0]).contains("Zorvan")) {
        EXPECT_TRUE(text.contains("Zorvan")) << where;
      }
    }
  }
  EXPECT_EQ(table.front().key, "settings");
  EXPECT_EQ(table.back().key, "changeProviderOrder");
}

TEST(SettingsStrings, TranslationsAreWrittenInTheirOwnScripts) {
  // The only texts that are the same in both Chinese scripts.
  const std::set<std::string_view> sameInBothChineseScripts{"version", "clearSearch"};
  for (const SettingsStringsEntry& entry : settingsStringsTable()) {
    const auto text = [&](AppLanguage language) {
      return toQString(entry.texts[language.index()]);
    };
    const std::string key(entry.key);
    EXPECT_TRUE(hasScript(text(AppLanguage::simplifiedChinese), {QChar::Script_Han})) << key;
    EXPECT_TRUE(hasScript(text(AppLanguage::traditionalChinese), {QChar::Script_Han})) << key;
    EXPECT_TRUE(hasScript(text(AppLanguage::japanese),
                          {QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana}))
        << key;
    EXPECT_TRUE(hasScript(text(AppLanguage::korean), {QChar::Script_Hangul})) << key;
    EXPECT_TRUE(hasScript(text(AppLanguage::russian), {QChar::Script_Cyrillic})) << key;
    EXPECT_EQ(text(AppLanguage::simplifiedChinese) == text(AppLanguage::traditionalChinese),
              sameInBothChineseScripts.contains(entry.key))
        << key;
  }
}

TEST(SettingsStrings, LooksUpTheLanguageElseTheKey) {
  struct Case {
    std::string_view key;
    AppLanguage language;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {"providersOnCount", AppLanguage::german, "%d aktiv"},
           {"providersOnCount", AppLanguage::spanish, "Activos: %d"},
           {"providersOnCount", AppLanguage::english, "%d on"},
           {"settings", AppLanguage::japanese, "設定…"},
           {"loginFailed", AppLanguage::english,
            "Couldn’t update the Launch at Login setting. Please try again."},
           {"manualUpdate", AppLanguage::english,
            "The installer downloads in your browser. Quit Zorvan before you install it."},
           {"noSuchKey", AppLanguage::english, "noSuchKey"},
           {"noSuchKey", AppLanguage::korean, "noSuchKey"},
           {"", AppLanguage::russian, ""},
       }) {
    EXPECT_EQ(SettingsStrings::text(c.key, c.language), QString::fromUtf8(c.expected)) << c.key;
  }
}

TEST(SettingsStrings, FollowsTheCurrentLanguageAtEveryLookup) {
  LocalizationManager& manager = LocalizationManager::shared();
  const AppLanguage before = manager.language();
  manager.publishLanguage(AppLanguage::japanese);
  EXPECT_EQ(SettingsStrings::text("settings"), QString::fromUtf8("設定…"));
  manager.publishLanguage(AppLanguage::german);
  EXPECT_EQ(SettingsStrings::text("settings"), QString::fromUtf8("Einstellungen …"));
  EXPECT_EQ(SettingsStrings::text("noSuchKey"), QString("noSuchKey"));
  manager.publishLanguage(before);
}

}  // namespace
}  // namespace zorvan::shell
