#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings/logic/PaneLinks.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "contracts/Product.h"

namespace zorvan::settings {
namespace {

using contracts::AppLanguage;
using contracts::WebAddress;

WebAddress address(const char* text) {
  const auto parsed = WebAddress::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(*WebAddress::parse("https://invalid.example/"));
}

TEST(PaneLinks, PrivacyPolicyFollowsEveryInterfaceLanguage) {
  const std::vector<const char*> locales = {"en", "zh-CN", "zh-TW", "ja",    "ko", "de",
                                            "es", "fr",    "it",    "pt-BR", "ru", "id"};
  ASSERT_EQ(locales.size(), AppLanguage::kCount);
  for (const WebAddress& website :
       {address("https://zorvan.example"), address("https://zorvan.example/"),
        contracts::Product::website()}) {
    std::string base = website.text();
    if (base.back() != '/') base += '/';
    for (std::size_t index = 0; index < locales.size(); ++index) {
      const AppLanguage language = AppLanguage::allCases()[index];
      const auto url = privacyPolicyUrl(website, language);
      ASSERT_TRUE(url.has_value()) << website.text() << " " << locales[index];
      EXPECT_EQ(url->toString().toStdString(), base + locales[index] + "/privacy/");
    }
  }
}

TEST(PaneLinks, PrivacyPolicyOnlyAsHttpsOnTheWebsitesOrigin) {
  for (const char* website :
       {"http://zorvan.example/", "https://user@zorvan.example/", "ftp://zorvan.example/"}) {
    EXPECT_FALSE(privacyPolicyUrl(address(website), AppLanguage::german).has_value()) << website;
  }
  // A website under a folder keeps it: the policy lies beneath.
  EXPECT_EQ(
      privacyPolicyUrl(address("https://zorvan.example/app"), AppLanguage::japanese)->toString(),
      QStringLiteral("https://zorvan.example/app/ja/privacy/"));
}

TEST(PaneLinks, MailLinkOnlyForAPlainAddress) {
  EXPECT_EQ(supportMailUrl("support@zorvan.example")->toString(),
            QStringLiteral("mailto:support@zorvan.example"));
  EXPECT_EQ(supportMailUrl("first.last+tag@mail.zorvan.example")->toString(),
            QStringLiteral("mailto:first.last+tag@mail.zorvan.example"));
  for (const char* text : {"", "support", "@zorvan.example", "support@", "a@b@zorvan.example",
                           "support@zorvan.example?subject=x", "support@zorvan.example&cc=x",
                           "a,b@zorvan.example", "a;b@zorvan.example", "support%40x@zorvan.example",
                           "sup port@zorvan.example", "support@zorvan.example\n",
                           "support@zorvan.example\tx", "\xC2\xA0support@zorvan.example"}) {
    EXPECT_FALSE(supportMailUrl(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace zorvan::settings
