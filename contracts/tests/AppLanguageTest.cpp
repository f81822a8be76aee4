#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "contracts/AppLanguage.h"

namespace zorvan::contracts {
namespace {

TEST(AppLanguage, ListsTheTwelveLanguagesInTableOrder) {
  std::vector<std::string> codes;
  for (AppLanguage language : AppLanguage::allCases()) codes.emplace_back(language.rawValue());
  EXPECT_EQ(codes, (std::vector<std::string>{"en", "zh-Hans", "zh-Hant", "ja", "ko", "de", "es",
                                             "fr", "it", "pt-BR", "ru", "id"}));
  for (std::size_t i = 0; i < AppLanguage::allCases().size(); ++i) {
    EXPECT_EQ(AppLanguage::allCases()[i].index(), i);
  }
  EXPECT_EQ(AppLanguage(AppLanguage::simplifiedChinese).websiteLocale(), "zh-CN");
  EXPECT_EQ(AppLanguage(AppLanguage::traditionalChinese).websiteLocale(), "zh-TW");
  EXPECT_EQ(AppLanguage(AppLanguage::brazilianPortuguese).websiteLocale(), "pt-BR");
  EXPECT_EQ(AppLanguage(AppLanguage::korean).shortCode(), "한");
  EXPECT_EQ(AppLanguage(AppLanguage::brazilianPortuguese).endonym(), "Português (BR)");
  EXPECT_EQ(AppLanguage(AppLanguage::indonesian).endonym(), "Bahasa Indonesia");
  EXPECT_EQ(AppLanguage::defaultLanguage(), AppLanguage::english);
  EXPECT_EQ(AppLanguage::kStorageKey, "com.zorvan.appLanguage");
}

TEST(AppLanguage, TakesTheStoredCodeExactlyElseTheSystemChoice) {
  struct Case {
    std::optional<std::string> stored;
    std::vector<std::string> preferences;
    AppLanguage expected;
  };
  const std::vector<Case> cases = {
      {"fr", {"de-DE"}, AppLanguage::french},   {"FR", {"de-DE"}, AppLanguage::english},
      {"pt", {"de-DE"}, AppLanguage::english},  {"zh-Hant", {}, AppLanguage::traditionalChinese},
      {"", {"de-DE"}, AppLanguage::german},     {std::nullopt, {"ja-JP"}, AppLanguage::japanese},
      {std::nullopt, {}, AppLanguage::english},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("<none>"));
    EXPECT_EQ(AppLanguage::from(c.stored, c.preferences), c.expected);
  }
}

TEST(AppLanguage, MatchesPreferredLanguagesLikeThePlatform) {
  struct Case {
    std::vector<std::string> preferences;
    AppLanguage expected;
  };
  const std::vector<Case> cases = {
      {{}, AppLanguage::english},
      {{"sv-SE", "fi"}, AppLanguage::english},
      {{"sv-SE", "de-AT"}, AppLanguage::german},
      {{"pt-BR"}, AppLanguage::brazilianPortuguese},
      {{"pt-PT"}, AppLanguage::brazilianPortuguese},
      {{"pt"}, AppLanguage::brazilianPortuguese},
      {{"zh-Hant-HK"}, AppLanguage::traditionalChinese},
      {{"zh-TW"}, AppLanguage::traditionalChinese},
      {{"zh-HK"}, AppLanguage::traditionalChinese},
      {{"zh_MO"}, AppLanguage::traditionalChinese},
      {{"zh-CN"}, AppLanguage::simplifiedChinese},
      {{"zh-SG"}, AppLanguage::simplifiedChinese},
      {{"zh"}, AppLanguage::simplifiedChinese},
      {{"zh-Hans-HK"}, AppLanguage::simplifiedChinese},
      {{"en-GB"}, AppLanguage::english},
      {{"es-419"}, AppLanguage::spanish},
      {{"fr-CA", "en"}, AppLanguage::french},
      {{"ID"}, AppLanguage::indonesian},
      {{"ru_RU.UTF-8"}, AppLanguage::russian},
      {{"ko-KR"}, AppLanguage::korean},
      {{"it-CH"}, AppLanguage::italian},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preferences.empty() ? "<empty>" : c.preferences.front());
    EXPECT_EQ(AppLanguage::preferredSystemLanguage(c.preferences), c.expected);
  }
}

TEST(AppLanguage, ReadsPreferencesFromTheLocaleEnvironment) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> environment;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"nothing set", {}, {}},
      {"LANG only", {{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
      {"LC_ALL wins over LANG", {{"LC_ALL", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, {"fr-FR"}},
      {"LC_MESSAGES wins over LANG", {{"LC_MESSAGES", "ja_JP"}, {"LANG", "de_DE"}}, {"ja-JP"}},
      {"LANGUAGE list first",
       {{"LANGUAGE", "pt_BR:es"}, {"LANG", "en_US.UTF-8"}},
       {"pt-BR", "es", "en-US"}},
      {"modifier dropped", {{"LANG", "sr_RS.UTF-8@latin"}}, {"sr-RS"}},
      {"C locale names no language", {{"LANG", "C.UTF-8"}}, {}},
      {"LANGUAGE ignored under C", {{"LANGUAGE", "de"}, {"LC_ALL", "C"}}, {}},
      {"LANGUAGE without locale", {{"LANGUAGE", "ko"}}, {"ko"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lookup = [&c](const char* name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(systemPreferredLanguages(lookup), c.expected);
  }
}

TEST(AppLanguage, ParsesOnlyExactCodes) {
  EXPECT_EQ(AppLanguage::fromRawValue("pt-BR"), AppLanguage(AppLanguage::brazilianPortuguese));
  EXPECT_FALSE(AppLanguage::fromRawValue("pt-br"));
  EXPECT_FALSE(AppLanguage::fromRawValue("zh-CN"));
  EXPECT_FALSE(AppLanguage::fromRawValue(""));
}

}  // namespace
}  // namespace zorvan::contracts
