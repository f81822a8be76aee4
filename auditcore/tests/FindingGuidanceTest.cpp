#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "auditcore/FindingGuidance.h"
#include "contracts/Product.h"

namespace zorvan::auditcore {
namespace {

using contracts::AppLanguage;

Finding row(std::string category, std::string kind, std::string state, std::string info = {}) {
  Finding f;
  f.id = "0123456789abcdef0123456789ABCDEF";
  f.category = std::move(category);
  f.kind = std::move(kind);
  f.state = std::move(state);
  f.info = std::move(info);
  f.name = "Private Name";
  f.vendor = "Private Vendor";
  f.subject = "com.private.subject";
  return f;
}

// Every key the guidance can choose, with a marker text per language column.
contracts::AuditTable guidanceTable() {
  contracts::AuditTable table;
  for (const char* key : {"fullDiskMeaning", "screenMeaning", "accessMeaning", "inputMeaning",
                          "automationMeaning", "privacyHint", "profileHint", "ddmHint",
                          "payloadMeaning", "certificateHint", "launchMeaning", "networkHint",
                          "diskHint", "activityHint", "preferenceMeaning", "notice"}) {
    auto& texts = table[key];
    for (AppLanguage language : AppLanguage::allCases()) {
      texts[language.index()] = std::string(key) + " in " + std::string(language.rawValue());
    }
  }
  return table;
}

contracts::WebAddress website() { return *contracts::WebAddress::parse("https://zorvan.example"); }

TEST(FindingGuidance, ChoosesTextAndGuideByVocabularyWords) {
  struct Case {
    const char* label;
    Finding row;
    const char* key;
    const char* section;
    const char* serviceLine;
  };
  const std::vector<Case> cases = {
      {"full disk access", row("privacy", "permission", "allow", "SystemPolicyAllFiles"),
       "fullDiskMeaning", "privacy", "service = SystemPolicyAllFiles"},
      {"screen capture", row("privacy", "user", "deny", "ScreenCapture"), "screenMeaning",
       "privacy", "service = ScreenCapture"},
      {"accessibility", row("privacy", "managed", "allow", "Accessibility"), "accessMeaning",
       "privacy", "service = Accessibility"},
      {"input monitoring", row("privacy", "local", "allow", "ListenEvent"), "inputMeaning",
       "privacy", "service = ListenEvent"},
      {"automation", row("privacy", "permission", "prompt", "AppleEvents"), "automationMeaning",
       "privacy", "service = AppleEvents"},
      {"a known service without its own text", row("privacy", "permission", "allow", "Camera"),
       "privacyHint", "privacy", "service = Camera"},
      {"privacy info that is no service", row("privacy", "permission", "allow", "camera"),
       "privacyHint", "privacy", "service = unspecified"},
      {"service words count only on privacy rows",
       row("extensions", "network", "active", "ScreenCapture"), "networkHint", "extensions",
       "service = unspecified"},
      {"enrollment", row("profiles", "enrollment", "yes"), "profileHint", "enrollment",
       "service = unspecified"},
      {"automated enrollment", row("profiles", "dep", "no"), "profileHint", "enrollment",
       "service = unspecified"},
      {"MDM profile", row("profiles", "mdm", "installed"), "profileHint", "enrollment",
       "service = unspecified"},
      {"pending declaration", row("profiles", "ddm", "pending"), "ddmHint", "profiles",
       "service = unspecified"},
      {"configured declaration", row("profiles", "ddm", "configured"), "payloadMeaning", "profiles",
       "service = unspecified"},
      {"payload", row("profiles", "payload", "installed"), "payloadMeaning", "profiles",
       "service = unspecified"},
      {"certificate", row("certificates", "rootCA", "trusted"), "certificateHint", "certificates",
       "service = unspecified"},
      {"launch agent", row("extensions", "launchAgent", "active"), "launchMeaning", "extensions",
       "service = unspecified"},
      {"launch daemon", row("extensions", "launchDaemon", "active"), "launchMeaning", "extensions",
       "service = unspecified"},
      {"background item", row("extensions", "background", "active"), "launchMeaning", "extensions",
       "service = unspecified"},
      {"system extension", row("extensions", "systemExtension", "active"), "networkHint",
       "extensions", "service = unspecified"},
      {"disk", row("disk", "status", "yes"), "diskHint", "disk", "service = unspecified"},
      {"agents", row("agents", "agent", "active"), "activityHint", "agents",
       "service = unspecified"},
      {"preferences", row("preferences", "managedPreference", "configured"), "preferenceMeaning",
       "preferences", "service = unspecified"},
      {"categories compare case-sensitively", row("Privacy", "permission", "allow", "Camera"),
       "notice", "diagnostics", nullptr},
      {"unknown category: notice, no prompt", row("network", "network", "active"), "notice",
       "diagnostics", nullptr},
  };

  const contracts::AuditTable table = guidanceTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const FindingGuidance guidance(c.row, AppLanguage::german, table, website());
    EXPECT_EQ(guidance.meaning(), std::string(c.key) + " in de");
    EXPECT_EQ(guidance.guide().text(),
              "https://zorvan.example/de/guides/" + std::string(c.section) + "/");
    if (c.serviceLine == nullptr) {
      EXPECT_EQ(guidance.prompt(), std::nullopt);
      continue;
    }
    EXPECT_EQ(guidance.prompt(),
              "Write in Deutsch (de).\nmacOS check category = " + c.row.category +
                  "\ntype = " + c.row.kind + "\n" + c.serviceLine + "\nstatus = " + c.row.state +
                  "\nReference = " + std::string(c.key) + " in de");
  }
}

TEST(FindingGuidance, MalformedRowsGetTextAndGuideButNoPrompt) {
  Finding riskFour = row("disk", "status", "yes");
  riskFour.risk = 4;
  Finding negativeRisk = row("disk", "status", "yes");
  negativeRisk.risk = -1;
  Finding shortId = row("disk", "status", "yes");
  shortId.id.pop_back();
  Finding nonHexId = row("disk", "status", "yes");
  nonHexId.id.back() = 'g';
  Finding unknownState = row("disk", "status", "on");

  const contracts::AuditTable table = guidanceTable();
  for (const Finding& bad : {riskFour, negativeRisk, shortId, nonHexId, unknownState}) {
    const FindingGuidance guidance(bad, AppLanguage::english, table, website());
    EXPECT_EQ(guidance.meaning(), "diskHint in en");
    EXPECT_EQ(guidance.guide().text(), "https://zorvan.example/en/guides/disk/");
    EXPECT_EQ(guidance.prompt(), std::nullopt) << bad.id << " risk " << bad.risk;
  }
}

TEST(FindingGuidance, UsesTheLanguagesWebsiteLocaleAndEndonym) {
  const contracts::AuditTable table = guidanceTable();
  const FindingGuidance traditional(row("privacy", "permission", "allow", "Camera"),
                                    AppLanguage::traditionalChinese, table, website());
  EXPECT_EQ(traditional.guide().path(), "/zh-TW/guides/privacy/");
  ASSERT_TRUE(traditional.prompt().has_value());
  EXPECT_TRUE(traditional.prompt()->starts_with("Write in 繁體中文 (zh-Hant).\n"));

  const FindingGuidance simplified(row("privacy", "permission", "allow"),
                                   AppLanguage::simplifiedChinese, table, website());
  EXPECT_EQ(simplified.guide().path(), "/zh-CN/guides/privacy/");

  const auto below = contracts::WebAddress::parse("https://zorvan.example/site/");
  const FindingGuidance nested(row("disk", "status", "yes"), AppLanguage::japanese, table, *below);
  EXPECT_EQ(nested.guide().text(), "https://zorvan.example/site/ja/guides/disk/");
}

TEST(FindingGuidance, MissingKeyShowsTheKeyItself) {
  const FindingGuidance guidance(row("disk", "status", "yes"), AppLanguage::english, {}, website());
  EXPECT_EQ(guidance.meaning(), "diskHint");
  ASSERT_TRUE(guidance.prompt().has_value());
  EXPECT_TRUE(guidance.prompt()->ends_with("\nReference = diskHint"));
}

TEST(FindingGuidance, PromptNeverCarriesTheRowsFreeTexts) {
  const FindingGuidance guidance(row("privacy", "permission", "allow", "Camera"),
                                 AppLanguage::english);
  ASSERT_TRUE(guidance.prompt().has_value());
  for (const char* secret : {"Private Name", "Private Vendor", "com.private.subject"}) {
    EXPECT_EQ(guidance.prompt()->find(secret), std::string::npos) << secret;
  }
}

TEST(FindingGuidance, ShippedTableAndWebsiteServeEveryLanguage) {
  const Finding disk = row("disk", "status", "yes");
  for (AppLanguage language : AppLanguage::allCases()) {
    SCOPED_TRACE(std::string(language.rawValue()));
    const FindingGuidance guidance(disk, language);
    EXPECT_EQ(guidance.meaning(), contracts::AuditStrings::text("diskHint", language));
    EXPECT_NE(guidance.meaning(), "diskHint");  // the shipped table has the text
    EXPECT_EQ(guidance.guide(), contracts::Product::website()
                                    .appendingPathComponent(language.websiteLocale(), true)
                                    .appendingPathComponent("guides", true)
                                    .appendingPathComponent("disk", true));
  }
  EXPECT_EQ(FindingGuidance(disk, AppLanguage::japanese).guide().path(), "/ja/guides/disk/");
}

}  // namespace
}  // namespace zorvan::auditcore
