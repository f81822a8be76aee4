#include "worker/coreworker/audit/catalog/parse_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace zorvan::worker {
namespace {

using Json = nlohmann::ordered_json;

Json validCatalog() {
  return Json::parse(R"({
    "schema": 1,
    "product": "zorvan",
    "version": "1.4.0",
    "vendors": [
      {"name": "Jamf Pro", "ids": ["com.jamf"], "agents": ["jamf"], "teams": ["483DWKW443"]},
      {"name": "Kandji / Iru", "ids": ["io.kandji"]}
    ],
    "policies": {
      "permissions": {"SystemPolicyAllFiles": 3, "Camera": 1},
      "payloads": {"com.apple.mdm": "mdm", "com.apple.security.root": "caPolicy"},
      "browsers": ["com.google.chrome"],
      "ai": ["com.anthropic"],
      "gateways": ["com.zscaler"],
      "gatewayCertificates": ["cloudflare gateway"]
    }
  })");
}

std::string text(const Json& document) { return document.dump(); }

// Pads a valid document with blanks after its opening brace to exactly `size` bytes.
std::string paddedTo(std::size_t size) {
  std::string document = text(validCatalog());
  document.insert(1, size - document.size(), ' ');
  return document;
}

struct EditCase {
  const char* name;
  std::function<void(Json&)> edit;
  bool accepted;
};

void expectEdits(const std::vector<EditCase>& cases) {
  for (const auto& c : cases) {
    Json document = validCatalog();
    c.edit(document);
    EXPECT_EQ(parseRules(text(document)).has_value(), c.accepted) << c.name;
  }
}

struct TextCase {
  const char* name;
  std::string bytes;
  bool accepted;
};

void expectTexts(const std::vector<TextCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(parseRules(c.bytes).has_value(), c.accepted) << c.name;
  }
}

TEST(ParseRules, ReadsEveryPartOfAValidCatalog) {
  const auto document = parseRules(text(validCatalog()));
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->schema, 1);
  EXPECT_EQ(document->product, "zorvan");
  EXPECT_EQ(document->version, "1.4.0");
  ASSERT_EQ(document->vendors.size(), 2u);
  EXPECT_EQ(document->vendors[0],
            (VendorRule{"Jamf Pro", {"com.jamf"}, {"jamf"}, {}, {"483DWKW443"}}));
  EXPECT_EQ(document->vendors[1], (VendorRule{"Kandji / Iru", {"io.kandji"}, {}, {}, {}}));
  const ClassificationRules& policies = document->policies;
  EXPECT_EQ(policies.permissions,
            (std::map<std::string, int>{{"Camera", 1}, {"SystemPolicyAllFiles", 3}}));
  EXPECT_EQ(policies.payloads,
            (std::map<std::string, std::string>{{"com.apple.mdm", "mdm"},
                                                {"com.apple.security.root", "caPolicy"}}));
  EXPECT_EQ(policies.browsers, std::vector<std::string>{"com.google.chrome"});
  EXPECT_EQ(policies.ai, std::vector<std::string>{"com.anthropic"});
  EXPECT_EQ(policies.gateways, std::vector<std::string>{"com.zscaler"});
  EXPECT_EQ(policies.gatewayCertificates, std::vector<std::string>{"cloudflare gateway"});
}

TEST(ParseRules, LimitsThePayloadSize) {
  expectTexts({
      {"empty", "", false},
      {"exactly 65536 bytes", paddedTo(65536), true},
      {"65537 bytes", paddedTo(65537), false},
  });
}

TEST(ParseRules, AllowsOnlyWhiteSpaceAfterTheObject) {
  const std::string valid = text(validCatalog());
  expectTexts({
      {"line break", valid + "\n", true},
      {"all four blanks", " \t\r\n" + valid + " \t\r\n", true},
      {"second object", valid + "{}", false},
      {"second copy", valid + "\n" + valid, false},
      {"other byte", valid + "x", false},
      {"NUL byte", valid + std::string(1, '\0'), false},
      {"NUL byte then a second object", valid + std::string(1, '\0') + "{}", false},
      {"comment", valid + "// done", false},
      {"non-breaking space", valid + "\xC2\xA0", false},
  });
}

TEST(ParseRules, ChecksTheVersionInWhole) {
  const std::vector<std::pair<Json, bool>> versions = {
      {"1.0.0", true},
      {"1.9999.9999", true},
      {"1.12.3", true},
      {"1.0.10", true},
      {"1.01.0", false},
      {"1.0.01", false},
      {"2.0.0", false},
      {"1.10000.0", false},
      {"1.0.0\n", false},
      {"1.0.0 ", false},
      {" 1.0.0", false},
      {"v1.0.0", false},
      {"1.0", false},
      {"1.0.0.0", false},
      {"1.-1.0", false},
      {"", false},
      {std::string("1.0.0\0", 6), false},
      {1, false},
      {nullptr, false},
  };
  for (const auto& [version, accepted] : versions) {
    Json document = validCatalog();
    document["version"] = version;
    EXPECT_EQ(parseRules(text(document)).has_value(), accepted) << version.dump();
  }
}

TEST(ParseRules, ChecksProductAndSchema) {
  expectEdits({
      {"product in other case", [](Json& d) { d["product"] = "Zorvan"; }, false},
      {"product with blank", [](Json& d) { d["product"] = "zorvan "; }, false},
      {"product missing", [](Json& d) { d.erase("product"); }, false},
      {"schema 2", [](Json& d) { d["schema"] = 2; }, false},
      {"schema 0", [](Json& d) { d["schema"] = 0; }, false},
      {"schema as text", [](Json& d) { d["schema"] = "1"; }, false},
      {"schema 1.0", [](Json& d) { d["schema"] = 1.0; }, false},
      {"schema true", [](Json& d) { d["schema"] = true; }, false},
      {"schema missing", [](Json& d) { d.erase("schema"); }, false},
      {"version missing", [](Json& d) { d.erase("version"); }, false},
  });
  // Number forms that are not the integer token 1.
  std::string document = text(validCatalog());
  const auto at = document.find("\"schema\":1");
  ASSERT_NE(at, std::string::npos);
  for (const char* form : {"1e0", "1.0", "-1", "01"}) {
    std::string changed = document;
    changed.replace(at + 9, 1, form);
    EXPECT_FALSE(parseRules(changed).has_value()) << form;
  }
}

TEST(ParseRules, MatchesLayoutKeysInAnyLetterCase) {
  const Json document = Json::parse(R"({
    "SCHEMA": 1, "Product": "zorvan", "vErSiOn": "1.0.0",
    "Vendors": [{"NAME": "Munki", "IDS": ["com.googlecode.munki"], "Agents": [], "TEAMS": []}],
    "POLICIES": {"Permissions": {"Camera": 2}, "PAYLOADS": {"com.apple.mdm": "mdm"},
                 "GATEWAYCERTIFICATES": ["zscaler"], "Ai": [], "Browsers": [], "GATEWAYS": []}
  })");
  const auto parsed = parseRules(text(document));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->vendors.at(0).ids, std::vector<std::string>{"com.googlecode.munki"});
  EXPECT_EQ(parsed->policies.gatewayCertificates, std::vector<std::string>{"zscaler"});
}

TEST(ParseRules, RejectsKeysTheLayoutDoesNotDefine) {
  expectEdits({
      {"extra root key", [](Json& d) { d["signature"] = ""; }, false},
      {"vendor with paths", [](Json& d) { d["vendors"][0]["paths"] = Json::array(); }, false},
      {"vendor with Paths filled",
       [](Json& d) { d["vendors"][1]["Paths"] = {"/usr/local/jamf/bin/jamf"}; }, false},
      {"extra vendor key", [](Json& d) { d["vendors"][0]["comment"] = "x"; }, false},
      {"extra policy key", [](Json& d) { d["policies"]["teams"] = Json::array(); }, false},
      // Only ASCII letters fold: the long s does not stand for "s".
      {"non-ASCII fold",
       [](Json& d) {
         d["\xC5\xBF"
           "chema"] = 1;
         d.erase("schema");
       },
       false},
  });
}

TEST(ParseRules, RejectsAKeyGivenTwice) {
  const std::string valid = text(validCatalog());
  auto withPrefix = [&](const std::string& insert) {
    std::string changed = valid;
    changed.insert(1, insert);
    return changed;
  };
  auto inPermissions = [&](const std::string& insert) {
    std::string changed = valid;
    const auto at = changed.find("\"permissions\":{") + 15;
    changed.insert(at, insert);
    return changed;
  };
  expectTexts({
      {"same key twice", withPrefix("\"product\":\"zorvan\","), false},
      {"same key in other case", withPrefix("\"Schema\":1,"), false},
      {"permission twice", inPermissions("\"Camera\":1,"), false},
      {"permissions differing in case are two entries", inPermissions("\"camera\":2,"), true},
  });
  const std::string vendorTwice = [&] {
    std::string changed = valid;
    const auto at = changed.find("{\"name\":\"Jamf Pro\"") + 1;
    changed.insert(at, "\"NAME\":\"Jamf\",");
    return changed;
  }();
  EXPECT_FALSE(parseRules(vendorTwice).has_value());

  const auto both = parseRules(inPermissions("\"camera\":2,"));
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(both->policies.permissions.at("camera"), 2);
  EXPECT_EQ(both->policies.permissions.at("Camera"), 1);
}

Json vendorsNamed(int count) {
  Json vendors = Json::array();
  for (int i = 0; i < count; ++i) vendors.push_back({{"name", "Vendor " + std::to_string(i)}});
  return vendors;
}

std::vector<std::string> ids(int count) {
  std::vector<std::string> list;
  for (int i = 0; i < count; ++i) list.push_back("com.v" + std::to_string(i));
  return list;
}

TEST(ParseRules, ChecksVendors) {
  expectEdits({
      {"no vendors", [](Json& d) { d["vendors"] = Json::array(); }, false},
      {"vendors missing", [](Json& d) { d.erase("vendors"); }, false},
      {"vendors as object", [](Json& d) { d["vendors"] = Json::object(); }, false},
      {"256 vendors", [](Json& d) { d["vendors"] = vendorsNamed(256); }, true},
      {"257 vendors", [](Json& d) { d["vendors"] = vendorsNamed(257); }, false},
      {"same name twice", [](Json& d) { d["vendors"][1]["name"] = "Jamf Pro"; }, false},
      {"names differing in case", [](Json& d) { d["vendors"][1]["name"] = "jamf pro"; }, true},
      {"name missing", [](Json& d) { d["vendors"][1].erase("name"); }, false},
      {"name not text", [](Json& d) { d["vendors"][1]["name"] = 7; }, false},
      {"name empty", [](Json& d) { d["vendors"][1]["name"] = ""; }, false},
      {"name with symbols", [](Json& d) { d["vendors"][1]["name"] = "A+B & C (x)_y/z-1.0"; }, true},
      {"name starting with blank", [](Json& d) { d["vendors"][1]["name"] = " Jamf"; }, false},
      {"name of 64", [](Json& d) { d["vendors"][1]["name"] = std::string(64, 'a'); }, true},
      {"name of 65", [](Json& d) { d["vendors"][1]["name"] = std::string(65, 'a'); }, false},
      {"vendor not an object", [](Json& d) { d["vendors"][1] = "Munki"; }, false},
      {"lists absent",
       [](Json& d) {
         d["vendors"][0] = {{"name", "Only"}};
       },
       true},
      {"ids null", [](Json& d) { d["vendors"][0]["ids"] = nullptr; }, false},
      {"ids as text", [](Json& d) { d["vendors"][0]["ids"] = "com.jamf"; }, false},
      {"id not text", [](Json& d) { d["vendors"][0]["ids"] = {1}; }, false},
      {"id upper case", [](Json& d) { d["vendors"][0]["ids"] = {"com.Jamf"}; }, false},
      {"id of one letter", [](Json& d) { d["vendors"][0]["ids"] = {"c"}; }, false},
      {"256 ids", [](Json& d) { d["vendors"][0]["ids"] = ids(256); }, true},
      {"257 ids", [](Json& d) { d["vendors"][0]["ids"] = ids(257); }, false},
      {"agent with blank", [](Json& d) { d["vendors"][0]["agents"] = {"Kandji Agent"}; }, true},
      {"agent with slash", [](Json& d) { d["vendors"][0]["agents"] = {"bin/jamf"}; }, false},
      {"team lower case", [](Json& d) { d["vendors"][0]["teams"] = {"x9e956p446"}; }, false},
      {"team of 11", [](Json& d) { d["vendors"][0]["teams"] = {"X9E956P4460"}; }, false},
      {"team of 9", [](Json& d) { d["vendors"][0]["teams"] = {"X9E956P44"}; }, false},
  });
}

std::map<std::string, int> permissionsCounted(int count) {
  std::map<std::string, int> map;
  for (int i = 0; i < count; ++i) map["Service" + std::to_string(i)] = 1;
  return map;
}

TEST(ParseRules, ChecksPolicies) {
  expectEdits({
      {"policies missing", [](Json& d) { d.erase("policies"); }, false},
      {"policies as list", [](Json& d) { d["policies"] = Json::array(); }, false},
      {"permissions empty", [](Json& d) { d["policies"]["permissions"] = Json::object(); }, false},
      {"permissions missing", [](Json& d) { d["policies"].erase("permissions"); }, false},
      {"weight 0", [](Json& d) { d["policies"]["permissions"]["Camera"] = 0; }, false},
      {"weight 4", [](Json& d) { d["policies"]["permissions"]["Camera"] = 4; }, false},
      {"weight -1", [](Json& d) { d["policies"]["permissions"]["Camera"] = -1; }, false},
      {"weight 2.0", [](Json& d) { d["policies"]["permissions"]["Camera"] = 2.0; }, false},
      {"weight as text", [](Json& d) { d["policies"]["permissions"]["Camera"] = "2"; }, false},
      {"weight 2", [](Json& d) { d["policies"]["permissions"]["Camera"] = 2; }, true},
      {"256 permissions", [](Json& d) { d["policies"]["permissions"] = permissionsCounted(256); },
       true},
      {"257 permissions", [](Json& d) { d["policies"]["permissions"] = permissionsCounted(257); },
       false},
      {"permission starting with digit",
       [](Json& d) { d["policies"]["permissions"]["1Camera"] = 1; }, false},
      {"permission of one letter", [](Json& d) { d["policies"]["permissions"]["C"] = 1; }, false},
      {"payloads empty", [](Json& d) { d["policies"]["payloads"] = Json::object(); }, false},
      {"payloads missing", [](Json& d) { d["policies"].erase("payloads"); }, false},
      {"class in other case", [](Json& d) { d["policies"]["payloads"]["com.apple.mdm"] = "MDM"; },
       false},
      {"unknown class", [](Json& d) { d["policies"]["payloads"]["com.apple.mdm"] = "profile"; },
       false},
      {"class not text", [](Json& d) { d["policies"]["payloads"]["com.apple.mdm"] = 1; }, false},
      {"payload key with blank",
       [](Json& d) { d["policies"]["payloads"]["com.apple mdm"] = "mdm"; }, false},
      {"lists absent",
       [](Json& d) {
         for (const char* key : {"browsers", "ai", "gateways", "gatewayCertificates"}) {
           d["policies"].erase(key);
         }
       },
       true},
      {"browser upper case", [](Json& d) { d["policies"]["browsers"] = {"com.Google.chrome"}; },
       false},
      {"ai not a list", [](Json& d) { d["policies"]["ai"] = "com.anthropic"; }, false},
      {"gateway with blank", [](Json& d) { d["policies"]["gateways"] = {"com zscaler"}; }, false},
      {"certificate upper case",
       [](Json& d) { d["policies"]["gatewayCertificates"] = {"Zscaler"}; }, false},
      {"certificate of one letter", [](Json& d) { d["policies"]["gatewayCertificates"] = {"z"}; },
       false},
  });
}

TEST(ParseRules, AcceptsEachOfTheElevenClassWords) {
  for (const char* word : {"ddm", "mdm", "escrow", "network", "privacy", "caPolicy", "passcode",
                           "background", "diskPolicy", "restrictions", "extensionPolicy"}) {
    Json document = validCatalog();
    document["policies"]["payloads"]["com.example.payload"] = word;
    EXPECT_TRUE(parseRules(text(document)).has_value()) << word;
  }
}

TEST(ParseRules, RejectsInputThatIsNotOneWellFormedObject) {
  std::string invalidUtf8 = text(validCatalog());
  invalidUtf8.replace(invalidUtf8.find("Jamf Pro"), 1, "\xFF");
  std::string overlong = text(validCatalog());
  overlong.replace(overlong.find("Jamf Pro"), 1, "\xC1\x8A");
  std::string deep = text(validCatalog());
  deep.insert(deep.size() - 1, ",\"x\":[[[[[[]]]]]]");
  expectTexts({
      {"invalid UTF-8", invalidUtf8, false},
      {"overlong UTF-8", overlong, false},
      {"byte-order mark", "\xEF\xBB\xBF" + text(validCatalog()), false},
      {"array", "[" + text(validCatalog()) + "]", false},
      {"null", "null", false},
      {"text", "\"zorvan\"", false},
      {"cut short", text(validCatalog()).substr(0, 100), false},
      {"lone surrogate", R"({"schema":1,"product":"zorvan\ud800"})", false},
      {"nested too deep", deep, false},
      {"thousands of brackets", std::string(30000, '[') + std::string(30000, ']'), false},
  });
}

TEST(ValidList, AcceptsUpTo256MatchingItems) {
  const std::string pattern = "[a-z]{2}";
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{}, true},
      {std::vector<std::string>(256, "ab"), true},
      {std::vector<std::string>(257, "ab"), false},
      {{"ab", "abc"}, false},
      {{"ab", "a"}, false},
      {{"ab\n"}, false},
  };
  for (const auto& [list, valid] : cases) {
    EXPECT_EQ(validList(list, pattern), valid) << list.size();
  }
  EXPECT_FALSE(validList({"ab"}, "[a-z"));
}

}  // namespace
}  // namespace zorvan::worker
