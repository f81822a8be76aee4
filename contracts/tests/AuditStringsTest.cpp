#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "contracts/AuditStrings.h"
#include "contracts/Product.h"
#include "protocol/Vocabulary.h"

namespace zorvan::contracts {
namespace {

std::filesystem::path fixture(const std::string& name) {
  const auto path = std::filesystem::path(ZORVAN_FIXTURES) / "audit" / name;
  if (!std::filesystem::exists(path)) throw std::runtime_error("missing fixture " + path.string());
  return path;
}

TEST(AuditStrings, ReadsOnlyLinesOfThirteenFieldsAndKeepsTheLastOfAKey) {
  struct Case {
    std::string file;
    std::map<std::string, std::pair<AppLanguage, std::string>> expected;  // key -> one text
    std::size_t entries;
  };
  const std::vector<Case> cases = {
      {"good.txt", {{"camera", {AppLanguage::japanese, "カメラ"}}}, 1},
      {"twelve_fields.txt", {{"camera", {AppLanguage::indonesian, "Kamera"}}}, 1},
      {"fourteen_fields.txt", {{"camera", {AppLanguage::russian, "Камера"}}}, 1},
      {"repeated_key.txt", {{"camera", {AppLanguage::english, "Camera"}}}, 1},
      {"crlf.txt", {}, 0},
      {"crlf_single_line.txt", {{"camera", {AppLanguage::indonesian, "Kamera\r\n"}}}, 1},
      {"empty_field.txt", {{"camera", {AppLanguage::japanese, ""}}}, 1},
      {"not_utf8.txt", {}, 0},
      {"combining_after_bar.txt", {{"camera", {AppLanguage::german, "Kamera"}}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const AuditTable table = AuditStrings::load(fixture(c.file));
    EXPECT_EQ(table.size(), c.entries);
    for (const auto& [key, text] : c.expected) {
      EXPECT_EQ(AuditStrings::text(table, key, text.first), text.second);
    }
  }
}

TEST(AuditStrings, ShowsTheKeyWhenTheTableLacksIt) {
  const AuditTable missing =
      AuditStrings::load(std::filesystem::path(ZORVAN_FIXTURES) / "none.txt");
  EXPECT_TRUE(missing.empty());
  for (AppLanguage language : AppLanguage::allCases()) {
    EXPECT_EQ(AuditStrings::text(missing, "privacyHint", language), "privacyHint");
  }
  EXPECT_TRUE(AuditStrings::load(std::nullopt).empty());
  const AuditTable good = AuditStrings::load(fixture("good.txt"));
  EXPECT_EQ(AuditStrings::text(good, "Camera", AppLanguage::german), "Camera");  // keys are exact
}

TEST(AuditStrings, TakesFieldsAsTheyStand) {
  const AuditTable table =
      AuditStrings::parse(" k |  a |b||d|e|f|g|h|i|j|k|l\nlast|1|2|3|4|5|6|7|8|9|10|11|12");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(AuditStrings::text(table, " k ", AppLanguage::english), "  a ");
  EXPECT_EQ(AuditStrings::text(table, " k ", AppLanguage::traditionalChinese), "");
  EXPECT_EQ(AuditStrings::text(table, "last", AppLanguage::indonesian), "12");
}

// The shipped table must cover every word the worker writes (the protocol's vocabularies) and
// every key the application looks up; a word without an entry would show as the raw word.
std::vector<std::string> vocabularyWords() {
  std::vector<std::string> words = {std::string(protocol::kActivitySource)};
  const auto add = [&](const auto& list) { words.insert(words.end(), list.begin(), list.end()); };
  add(protocol::kProbeSources);
  add(protocol::kProbeStatuses);
  add(protocol::kCategories);
  add(protocol::kKinds);
  add(protocol::kStates);
  add(protocol::kServices);
  return words;
}

TEST(AuditStrings, ShippedTableTranslatesEveryVocabularyWordIntoAllLanguages) {
  std::vector<std::string> keys = vocabularyWords();
  const std::vector<std::string> applicationKeys = {
      // guidance texts
      "fullDiskMeaning",
      "screenMeaning",
      "accessMeaning",
      "inputMeaning",
      "automationMeaning",
      "privacyHint",
      "profileHint",
      "ddmHint",
      "payloadMeaning",
      "certificateHint",
      "launchMeaning",
      "networkHint",
      "diskHint",
      "activityHint",
      "preferenceMeaning",
      "notice",
      // main panel
      "tabOverview",
      "tabPolicies",
      "tabAccess",
      "tabActivity",
      "tabSecurity",
      "tabHistory",
      "localOnly",
      "failure",
      "exportLogs",
      "scan",
      "scanning",
      "search",
      "allTypes",
      "filterByType",
      "deep",
      "deepHint",
      "compare",
      "conflicts",
      "matchedShort",
      "differentShort",
      "openFDA",
      "profileCoverage",
      "noMatch",
      "empty",
      "noManagedAccess",
      "compareHint",
      "policyItems",
      "registration",
      "systemServices",
      "noChanges",
      "baselineHint",
      "sourceLabel",
      "kindLabel",
      "organization",
      "managementPlatform",
      "vendorLabel",
      "managementHost",
      "clientLabel",
      "teamExamples",
      "details",
      "meaning",
      "readGuide",
      "aiExplain",
      "aiNote",
      "aiUnavailable",
      "managedTitle",
      "personalTitle",
      "unknownTitle",
      "personalHint",
      "unknownHint",
      "notVisible",
      "metricAccess",
      "managedAccess",
      "metricAgents",
      "seeAll",
      "customRoots",
      "activeExtensions",
      "deviceManagement",
      "securityOverview",
      "notFound",
      "days7",
      "days30",
      "score",
      "export",
      "copy",
      "image",
      "checks",
      "scoreHint",
      // settings window
      "cancel",
      "clear_hint",
      "detected_short",
      "disabled",
      "lastScan",
      "notify",
      "system",
      "dark",
      "light",
      "privacyLocal",
      "privacyDescription",
      "reportHint",
      "ruleCatalog",
      "ruleUpdateNote",
      "summary",
      "show",
  };
  keys.insert(keys.end(), applicationKeys.begin(), applicationKeys.end());
  const AuditTable& table = AuditStrings::values();
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    const auto found = table.find(key);
    ASSERT_NE(found, table.end());
    for (const auto& text : found->second) EXPECT_FALSE(text.empty());
  }
  EXPECT_EQ(AuditStrings::text("Camera", AppLanguage::japanese), table.at("Camera")[3]);
}

// A line the parser skips (a stray "|", a lost field, a carriage return) would leave raw keys on
// screen, so every line of the shipped file must become an entry of its own. No text may hold "%"
// (translations are never format strings; counts are composed in code) or "|".
TEST(AuditStrings, ShippedTableHoldsTwelveCleanTextsForEveryLine) {
  const auto file = Product::resources(Product::kBundleName).resource("Audit", "txt");
  ASSERT_TRUE(file.has_value());
  std::ifstream stream(*file, std::ios::binary);
  std::size_t lines = 0;
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty()) ++lines;
  }
  const AuditTable& table = AuditStrings::values();
  EXPECT_EQ(table.size(), lines);
  for (const auto& [key, texts] : table) {
    for (AppLanguage language : AppLanguage::allCases()) {
      SCOPED_TRACE(key + " " + std::string(language.rawValue()));
      const std::string& text = texts[language.index()];
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(text.find_first_of("|%"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zorvan::contracts
