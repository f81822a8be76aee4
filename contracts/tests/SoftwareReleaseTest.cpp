#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/SoftwareRelease.h"

namespace zorvan::contracts {
namespace {

ProductConfiguration product() {
  auto decoded = Product::decodeConfiguration(R"({
    "id": "zorvan", "version": "1.0.0", "build": 1, "rulePublicKey": "k", "ruleVersion": "1.0.0",
    "catalogRevision": "1", "website": "https://zorvan.example", "supportEmail": "s@zorvan.example",
    "bundleIdentifier": "com.zorvan.app", "minimumMacOSVersion": "14.0", "architecture": "arm64"})");
  return decoded.value();
}

const std::string kDigest(64, 'a');

SoftwareRelease release(const std::string& version, const std::string& url,
                        const std::string& sha256 = kDigest) {
  return SoftwareRelease{version, *WebAddress::parse(url), sha256};
}

TEST(SoftwareRelease, AcceptsOnlyHttpsDownloadsOfTheInstallerOnTheProductSite) {
  const std::string good = "https://zorvan.example/releases/2.0.0/zorvan-macOS-arm64.pkg";
  struct Case {
    std::string name;
    SoftwareRelease release;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"valid", release("2.0.0", good), true},
      {"escaped path",
       release("2.0.0", "https://zorvan.example/releases/2.0.0/zorvan-macOS-arm64%2Epkg"), true},
      {"two-number version",
       release("2.0", "https://zorvan.example/releases/2.0/zorvan-macOS-arm64.pkg"), false},
      {"upper-case digest", release("2.0.0", good, "A" + kDigest.substr(1)), false},
      {"short digest", release("2.0.0", good, kDigest.substr(1)), false},
      {"query", release("2.0.0", good + "?x=1"), false},
      {"empty query", release("2.0.0", good + "?"), false},
      {"fragment", release("2.0.0", good + "#top"), false},
      {"port", release("2.0.0", "https://zorvan.example:443/releases/2.0.0/zorvan-macOS-arm64.pkg"),
       false},
      {"user", release("2.0.0", "https://u@zorvan.example/releases/2.0.0/zorvan-macOS-arm64.pkg"),
       false},
      {"http", release("2.0.0", "http://zorvan.example/releases/2.0.0/zorvan-macOS-arm64.pkg"),
       false},
      {"other host", release("2.0.0", "https://evil.example/releases/2.0.0/zorvan-macOS-arm64.pkg"),
       false},
      {"other version in path",
       release("2.0.0", "https://zorvan.example/releases/2.0.1/zorvan-macOS-arm64.pkg"), false},
      {"other architecture",
       release("2.0.0", "https://zorvan.example/releases/2.0.0/zorvan-macOS-x86_64.pkg"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.release.isValid(product()), c.valid);
  }
}

TEST(SoftwareRelease, ComparesVersionsNumerically) {
  const auto p = product();
  const auto v2 = release("2.0.0", "https://zorvan.example/releases/2.0.0/zorvan-macOS-arm64.pkg");
  EXPECT_TRUE(v2.isNewer("1.9.9", p));
  EXPECT_FALSE(v2.isNewer("2.0.0", p));
  EXPECT_FALSE(v2.isNewer("2.0.1", p));
  const auto v110 =
      release("1.10.0", "https://zorvan.example/releases/1.10.0/zorvan-macOS-arm64.pkg");
  EXPECT_TRUE(v110.isNewer("1.9.0", p));
  const auto invalid = release("3.0", "https://zorvan.example/releases/3.0/zorvan-macOS-arm64.pkg");
  EXPECT_FALSE(invalid.isNewer("1.0.0", p));
  EXPECT_EQ(compareNumerically("1.02.0", "1.2.0"), 0);
  EXPECT_LT(compareNumerically("1.2", "1.2.0"), 0);
}

TEST(SoftwareRelease, DecodesTheThreeRequiredKeys) {
  const auto decoded = SoftwareRelease::decode(
      R"({"version":"2.0.0","downloadURL":"https://zorvan.example/r","sha256":"ab","x":1})");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->version, "2.0.0");
  EXPECT_EQ(decoded->downloadURL.text(), "https://zorvan.example/r");
  EXPECT_EQ(decoded->sha256, "ab");
  EXPECT_FALSE(SoftwareRelease::decode(R"({"version":"2.0.0","sha256":"ab"})"));
  EXPECT_FALSE(
      SoftwareRelease::decode(R"({"version":2,"downloadURL":"https://a/","sha256":"ab"})"));
  EXPECT_FALSE(
      SoftwareRelease::decode(R"({"version":"2","downloadURL":"not a url","sha256":"a"})"));
}

}  // namespace
}  // namespace zorvan::contracts
