#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "base/testing/TempFolder.h"
#include "contracts/Product.h"
#include "contracts/SoftwareRelease.h"

namespace zorvan::contracts {
namespace {

using testing::TempFolder;
using testing::writeFile;

const char* const kConfiguration = R"({
  "id": "zorvan", "version": "1.2.3", "build": 42, "rulePublicKey": "key",
  "ruleVersion": "1.0.0", "catalogRevision": "7", "website": "https://zorvan.example",
  "supportEmail": "support@zorvan.example", "bundleIdentifier": "com.zorvan.app",
  "minimumMacOSVersion": "14.0", "architecture": "arm64", "unlisted": true})";

ProductConfiguration configuration() {
  auto decoded = Product::decodeConfiguration(kConfiguration);
  if (!decoded) throw std::logic_error(decoded.error().detail);
  return decoded.value();
}

WebAddress address(std::string_view text) {
  auto parsed = WebAddress::parse(text);
  if (!parsed) throw std::invalid_argument(std::string(text));
  return *parsed;
}

TEST(Product, ShippedConfigurationLoadsAndAgreesWithTheWorker) {
  // The bundle next to this test program is the one every program of the build carries.
  EXPECT_EQ(Product::id(), "zorvan");  // the product word the worker requires in catalogs
  EXPECT_TRUE(std::regex_match(Product::ruleVersion(),
                               std::regex(R"(1\.(0|[1-9][0-9]{0,3})\.(0|[1-9][0-9]{0,3}))")));
  EXPECT_EQ(Product::website().text(), "https://zorvan.example");
  EXPECT_EQ(Product::supportURL().text(), "mailto:support@zorvan.example");
  EXPECT_EQ(Product::updateManifestURL().text(), "https://zorvan.example/releases/latest.json");
  EXPECT_EQ(Product::installerFileName(), "zorvan-macOS-" + Product::architecture() + ".pkg");
  EXPECT_FALSE(Product::architecture().empty());
  EXPECT_EQ(Product::architecture().find('@'), std::string::npos);
  EXPECT_EQ(Product::rulePublicKey().size(), 44u);  // base64 of a 32-byte Ed25519 key
}

TEST(Product, DecodesEveryKeyAndIgnoresUnlistedOnes) {
  const ProductConfiguration c = configuration();
  EXPECT_EQ(c.id, "zorvan");
  EXPECT_EQ(c.version, "1.2.3");
  EXPECT_EQ(c.build, 42);
  EXPECT_EQ(c.rulePublicKey, "key");
  EXPECT_EQ(c.ruleVersion, "1.0.0");
  EXPECT_EQ(c.catalogRevision, "7");
  EXPECT_EQ(c.website.host(), "zorvan.example");
  EXPECT_EQ(c.supportEmail, "support@zorvan.example");
  EXPECT_EQ(c.bundleIdentifier, "com.zorvan.app");
  EXPECT_EQ(c.minimumMacOSVersion, "14.0");
  EXPECT_EQ(c.architecture, "arm64");
}

TEST(Product, RejectsAConfigurationWithAMissingOrMistypedValue) {
  const nlohmann::json good = nlohmann::json::parse(kConfiguration);
  struct Case {
    std::string name;
    std::string key;
    nlohmann::json value;  // null: remove the key
  };
  const std::vector<Case> cases = {
      {"missing id", "id", nullptr},
      {"missing architecture", "architecture", nullptr},
      {"build as text", "build", "42"},
      {"build as fraction", "build", 4.5},
      {"version as number", "version", 1},
      {"website with a space", "website", "https://zorvan example"},
      {"website without a host", "website", "zorvan.example"},
      {"support address with a space", "supportEmail", "support @zorvan.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json changed = good;
    if (c.value.is_null()) {
      changed.erase(c.key);
    } else {
      changed[c.key] = c.value;
    }
    const auto decoded = Product::decodeConfiguration(changed.dump());
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().error, ConfigurationError::invalid);
  }
  EXPECT_FALSE(Product::decodeConfiguration("[]").ok());
  EXPECT_FALSE(Product::decodeConfiguration("{").ok());
}

TEST(Product, ReportsAMissingFileAsMissing) {
  TempFolder folder;
  const auto loaded = Product::loadConfiguration(folder.path() / "Product.json");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().error, ConfigurationError::missing);

  writeFile(folder.path() / "Product.json", kConfiguration);
  EXPECT_TRUE(Product::loadConfiguration(folder.path() / "Product.json").ok());
}

TEST(Product, TrustsOnlyTheWebsitesExactOrigin) {
  const WebAddress website = address("https://zorvan.example");
  struct Case {
    std::string address;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"https://zorvan.example", true},
      {"https://zorvan.example/releases/1.0.0/x.pkg?q=1#f", true},
      {"http://zorvan.example/", false},
      {"https://zorvan.example:443/", false},
      {"https://ann@zorvan.example/", false},
      {"https://ann:secret@zorvan.example/", false},
      {"https://:secret@zorvan.example/", false},
      {"https://Zorvan.example/", false},
      {"https://zorvan.example.evil/", false},
      {"HTTPS://zorvan.example/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(Product::isTrustedOrigin(address(c.address), website), c.trusted);
  }
  EXPECT_TRUE(Product::isTrustedOrigin(address("https://zorvan.example:8443/a"),
                                       address("https://zorvan.example:8443")));
}

TEST(Product, DataFolderLiesUnderTheHomeFolder) {
  EXPECT_EQ(Product::dataDirectory("/home/ann"),
            std::filesystem::path("/home/ann/Library/Application Support/zorvan"));
}

TEST(Product, StopsWhenTheShippedConfigurationIsMissing) {
  // A copy of this program in a folder without the bundle cannot find its product facts.
  TempFolder folder;
  const auto self = runningExecutable();
  ASSERT_TRUE(self);
  const auto copy = folder.path() / "lonely";
  std::filesystem::copy_file(*self, copy);
  const std::string command =
      copy.string() +
      " --gtest_filter=Product.ShippedConfigurationLoadsAndAgreesWithTheWorker"
      " >/dev/null 2>" +
      (folder.path() / "err").string();
  const int status = std::system(command.c_str());
  EXPECT_NE(status, 0);
  EXPECT_NE(testing::readFile(folder.path() / "err").find("Product.json is missing"),
            std::string::npos);
}

}  // namespace
}  // namespace zorvan::contracts
