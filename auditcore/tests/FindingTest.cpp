#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auditcore/Finding.h"

namespace zorvan::auditcore {
namespace {

using nlohmann::json;

Finding validRow() {
  Finding row;
  row.id = "0123456789abcdef0123456789abcdef";
  row.category = "privacy";
  row.kind = "permission";
  row.name = "Zoom";
  row.state = "allow";
  row.info = "Camera";
  row.vendor = "";
  row.revision = "";
  row.risk = 2;
  return row;
}

json validRowJson() {
  return json::parse(R"({"id":"0123456789abcdef0123456789abcdef","category":"privacy",
    "kind":"permission","name":"Zoom","state":"allow","info":"Camera","vendor":"",
    "risk":2,"revision":""})");
}

TEST(Finding, DecodesTheWorkersRowWithOptionalFieldsAbsent) {
  const auto decoded = Finding::decode(validRowJson());
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(*decoded, validRow());
}

TEST(Finding, DecodingFailsOrPassesPerKeyTable) {
  struct Case {
    const char* label;
    const char* key;
    json value;  // a discarded value removes the key
    bool ok;
    int code;
  };
  const json removed(json::value_t::discarded);
  const std::vector<Case> cases = {
      {"missing id", "id", removed, false, DecodeError::kKeyNotFound},
      {"missing revision", "revision", removed, false, DecodeError::kKeyNotFound},
      {"missing risk", "risk", removed, false, DecodeError::kKeyNotFound},
      {"null name", "name", nullptr, false, DecodeError::kTypeMismatch},
      {"numeric state", "state", 1, false, DecodeError::kTypeMismatch},
      {"text risk", "risk", "2", false, DecodeError::kTypeMismatch},
      {"fractional risk", "risk", 2.5, false, DecodeError::kTypeMismatch},
      {"risk past 64 bits", "risk", json::parse("9223372036854775808"), false,
       DecodeError::kTypeMismatch},
      {"whole-number float risk", "risk", 2.0, true, 0},
      {"negative risk still decodes", "risk", -1, true, 0},
      {"null organization", "organization", nullptr, true, 0},
      {"numeric organization", "organization", 5, false, DecodeError::kTypeMismatch},
      {"teamApps with a number", "teamApps", json::array({"Zoom", 3}), false,
       DecodeError::kTypeMismatch},
      {"observed as text", "observed", "1700000000", false, DecodeError::kTypeMismatch},
      {"unknown key", "extra", json::object({{"a", 1}}), true, 0},
  };
  for (const Case& c : cases) {
    json value = validRowJson();
    if (c.value.is_discarded()) {
      value.erase(c.key);
    } else {
      value[c.key] = c.value;
    }
    const auto decoded = Finding::decode(value);
    EXPECT_EQ(decoded.ok(), c.ok) << c.label;
    if (!c.ok && !decoded.ok()) {
      EXPECT_EQ(decoded.error().code, c.code) << c.label;
      EXPECT_TRUE(decoded.error().path.starts_with(c.key))
          << c.label << ": " << decoded.error().path;
    }
  }
}

TEST(Finding, DecodingANonObjectFails) {
  for (const json& value : {json::array(), json("row"), json(nullptr)}) {
    const auto decoded = Finding::decode(value, "rows[0]");
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().code, DecodeError::kTypeMismatch);
    EXPECT_EQ(decoded.error().path, "rows[0]");
  }
}

TEST(Finding, EncodesInDeclarationOrderAndLeavesOutOnlyAbsentFields) {
  Finding row = validRow();
  row.serverHost = "mdm.example.com";
  row.origin = "";
  row.observed = 1700000000;
  row.teamApps = std::vector<std::string>{};
  EXPECT_EQ(row.toJson().dump(),
            R"({"id":"0123456789abcdef0123456789abcdef","category":"privacy","kind":"permission",)"
            R"("name":"Zoom","state":"allow","info":"Camera","vendor":"","revision":"","risk":2,)"
            R"("serverHost":"mdm.example.com","origin":"","observed":1700000000,"teamApps":[]})");
  const auto back = Finding::decode(json::parse(row.toJson().dump()));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, row);
}

TEST(Finding, ValidityTable) {
  struct Case {
    const char* label;
    void (*change)(Finding&);
    bool valid;
  };
  const std::vector<Case> cases = {
      {"as written", [](Finding&) {}, true},
      {"risk 0", [](Finding& r) { r.risk = 0; }, true},
      {"risk 3", [](Finding& r) { r.risk = 3; }, true},
      {"risk -1", [](Finding& r) { r.risk = -1; }, false},
      {"risk 4", [](Finding& r) { r.risk = 4; }, false},
      {"id of 31 hex digits", [](Finding& r) { r.id.pop_back(); }, false},
      {"id of 33 hex digits", [](Finding& r) { r.id += "a"; }, false},
      {"id of 32 upper-case hex digits",
       [](Finding& r) { r.id = "0123456789ABCDEF0123456789ABCDEF"; }, true},
      {"id with a g", [](Finding& r) { r.id[31] = 'g'; }, false},
      // 16 two-byte characters are 32 bytes but not hex digits.
      {"id of 32 bytes of non-ASCII",
       [](Finding& r) {
         r.id.clear();
         for (int i = 0; i < 16; ++i) r.id += "\xC3\xA4";
       },
       false},
      {"category outside its set", [](Finding& r) { r.category = "network"; }, false},
      {"category in other case", [](Finding& r) { r.category = "Privacy"; }, false},
      {"kind outside its set", [](Finding& r) { r.kind = "grant"; }, false},
      {"kind of another vocabulary", [](Finding& r) { r.kind = "Camera"; }, false},
      {"state outside its set", [](Finding& r) { r.state = "granted"; }, false},
      {"state in other case", [](Finding& r) { r.state = "Allow"; }, false},
  };
  for (const Case& c : cases) {
    Finding row = validRow();
    c.change(row);
    EXPECT_EQ(Finding::isValid(row), c.valid) << c.label;
  }
}

TEST(Finding, ServiceOnlyForPrivacyRowsNamingAKnownService) {
  Finding row = validRow();
  EXPECT_EQ(row.service(), "Camera");
  row.category = "extensions";
  EXPECT_EQ(row.service(), std::nullopt);
  row.category = "privacy";
  row.info = "camera";
  EXPECT_EQ(row.service(), std::nullopt);
}

TEST(Finding, FlagsByKindAndRisk) {
  struct Case {
    const char* kind;
    std::int64_t risk;
    bool activity;
    bool managed;
    bool warning;
  };
  const std::vector<Case> cases = {
      {"script", 0, true, false, false},  {"scriptEvent", 1, true, false, false},
      {"checkin", 0, true, false, false}, {"policy", 0, true, false, false},
      {"sync", 0, true, false, false},    {"delivery", 0, true, false, false},
      {"agent", 2, false, false, true},   {"permission", 1, false, true, false},
      {"managed", 3, false, true, true},  {"user", 2, false, false, true},
  };
  for (const Case& c : cases) {
    Finding row = validRow();
    row.kind = c.kind;
    row.risk = c.risk;
    EXPECT_EQ(row.isActivity(), c.activity) << c.kind;
    EXPECT_EQ(row.isManaged(), c.managed) << c.kind;
    EXPECT_EQ(row.isWarning(), c.warning) << c.kind;
  }
}

TEST(Finding, LinkNeedsAConfiguredPageOfTheRowsKind) {
  const FindingPages pages{"https://zorvan.example/ai", "https://zorvan.example/gateway"};
  struct Case {
    const char* kind;
    std::optional<std::string> configured;
  };
  const std::vector<Case> cases = {
      {"ai", pages.aiPage},           {"aiEndpoint", pages.aiPage},
      {"network", pages.gatewayPage}, {"gatewayCA", pages.gatewayPage},
      {"gateway", pages.gatewayPage}, {"rootCA", std::nullopt},
  };
  for (const Case& c : cases) {
    Finding row = validRow();
    row.kind = c.kind;
    EXPECT_EQ(row.link(pages), c.configured) << c.kind;
    EXPECT_EQ(row.link(), std::nullopt) << c.kind;
  }
}

}  // namespace
}  // namespace zorvan::auditcore
