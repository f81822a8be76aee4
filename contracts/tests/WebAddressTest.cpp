#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/WebAddress.h"

namespace zorvan::contracts {
namespace {

TEST(WebAddress, SplitsAnAddressIntoItsParts) {
  const auto a = WebAddress::parse("https://ann:pw@Host.example:8443/a%20b/c?x=1#top");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->scheme(), "https");
  EXPECT_EQ(a->user(), "ann");
  EXPECT_EQ(a->password(), "pw");
  EXPECT_EQ(a->host(), "Host.example");
  EXPECT_EQ(a->port(), 8443);
  EXPECT_EQ(a->path(), "/a%20b/c");
  EXPECT_EQ(a->decodedPath(), "/a b/c");
  EXPECT_EQ(a->query(), "x=1");
  EXPECT_EQ(a->fragment(), "top");

  const auto mail = WebAddress::parse("mailto:support@zorvan.example");
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->scheme(), "mailto");
  EXPECT_FALSE(mail->host());
  EXPECT_EQ(mail->path(), "support@zorvan.example");
}

TEST(WebAddress, RejectsTextThatIsNoAddress) {
  const std::vector<std::string> bad = {
      "",
      "https://a b/",
      "https://zorvan.example/\xC3\xA9",
      "https://h:port/",
      "https://h:70000/",
      "https://h/%zz",
      "https://h/a#b#c",
      "1http://h/",
      "https://h/<x>",
  };
  for (const auto& text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(WebAddress::parse(text));
  }
}

TEST(WebAddress, AppendsPathComponentsWithOneSlash) {
  const auto root = *WebAddress::parse("https://zorvan.example");
  EXPECT_EQ(root.appendingPathComponent("ja").appendingPathComponent("guides", true).text(),
            "https://zorvan.example/ja/guides/");
  const auto folder = *WebAddress::parse("https://zorvan.example/base/?q");
  EXPECT_EQ(folder.appendingPathComponent("a b").text(), "https://zorvan.example/base/a%20b?q");
}

}  // namespace
}  // namespace zorvan::contracts
