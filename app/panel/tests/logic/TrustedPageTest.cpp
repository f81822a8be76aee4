#include <gtest/gtest.h>

#include "app/panel/logic/TrustedPage.h"
#include "app/panel/tests/PanelTestSupport.h"

namespace zorvan::panel {
namespace {

TEST(TrustedPage, OpensOnlyHttpsPagesOnTheWebsitesOrigin) {
  const auto website = contracts::WebAddress::parse("https://zorvan.example");
  ASSERT_TRUE(website);
  struct Case {
    const char* address;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"https://zorvan.example/en/guides/privacy/", true},
      {"https://zorvan.example/ai?x=%20#top", true},
      {"http://zorvan.example/en/guides/privacy/", false},
      {"https://other.example/en/guides/", false},
      {"https://zorvan.example.evil.test/", false},
      {"https://user@zorvan.example/", false},
      {"https://user:secret@zorvan.example/", false},
      {"https://zorvan.example:8443/", false},
      {"javascript:alert(1)", false},
      {"/en/guides/", false},
      {"https://zorvan.example/a b", false},
      {"", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.address);
    const auto page = trustedPage(test.address, *website);
    ASSERT_EQ(page.has_value(), test.trusted);
    if (page) {
      EXPECT_EQ(page->url.toString(QUrl::FullyEncoded), QString::fromUtf8(test.address));
      EXPECT_EQ(page->host, QStringLiteral("zorvan.example"));
    }
  }
}

TEST(TrustedPage, UsesTheProductWebsiteByDefault) {
  EXPECT_TRUE(trustedPage("https://zorvan.example/en/guides/"));
  EXPECT_FALSE(trustedPage("https://example.com/"));
}

}  // namespace
}  // namespace zorvan::panel
