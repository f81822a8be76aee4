#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auditcore/AuditFailure.h"
#include "auditcore/Change.h"

namespace zorvan::auditcore {
namespace {

using nlohmann::json;

Change sampleChange() {
  Change change;
  change.id = 42;
  change.time = 1700000000.5;
  change.source = "systemTCC";
  change.category = "privacy";
  change.kind = "user";
  change.action = "modified";
  change.before = "deny";
  change.after = "allow";
  change.risk = 2;
  change.service = "Camera";
  change.reference = std::string(64, 'a');
  return change;
}

TEST(Change, EncodesWithoutReferenceSoTheDecodedCopyDiffers) {
  const Change change = sampleChange();
  const std::string text = change.toJson().dump();
  EXPECT_EQ(text, R"({"id":42,"time":1700000000.5,"source":"systemTCC","category":"privacy",)"
                  R"("kind":"user","action":"modified","before":"deny","after":"allow","risk":2,)"
                  R"("service":"Camera"})");
  const auto decoded = Change::decode(json::parse(text));
  ASSERT_TRUE(decoded.ok());
  EXPECT_FALSE(decoded->reference.has_value());
  EXPECT_NE(*decoded, change);
  Change withoutReference = change;
  withoutReference.reference.reset();
  EXPECT_EQ(*decoded, withoutReference);
}

TEST(Change, ServiceIsWrittenOnlyWhenPresentAndEmptyTextsAlways) {
  Change change = sampleChange();
  change.service.reset();
  change.action = "added";
  change.before = "";
  const json encoded = json::parse(change.toJson().dump());
  EXPECT_FALSE(encoded.contains("service"));
  EXPECT_EQ(encoded.at("before"), "");
}

TEST(Change, DecodingTable) {
  struct Case {
    const char* label;
    void (*change)(json&);
    bool ok;
  };
  const std::vector<Case> cases = {
      {"lacks before", [](json& j) { j.erase("before"); }, false},
      {"lacks time", [](json& j) { j.erase("time"); }, false},
      {"text id", [](json& j) { j["id"] = "42"; }, false},
      {"fractional id", [](json& j) { j["id"] = 42.5; }, false},
      {"lacks service", [](json& j) { j.erase("service"); }, true},
      {"null service", [](json& j) { j["service"] = nullptr; }, true},
      {"whole-second time", [](json& j) { j["time"] = 1700000000; }, true},
      {"reference is not read", [](json& j) { j["reference"] = std::string(64, 'b'); }, true},
  };
  for (const Case& c : cases) {
    json value = json::parse(sampleChange().toJson().dump());
    c.change(value);
    const auto decoded = Change::decode(value);
    EXPECT_EQ(decoded.ok(), c.ok) << c.label;
    if (decoded.ok()) {
      EXPECT_FALSE(decoded->reference.has_value()) << c.label;
    }
  }
}

TEST(AuditFailure, CodesArePositionsWhileWorkerLogsItsExitStatus) {
  struct Case {
    AuditFailure failure;
    AuditFailure::Case kind;
    std::int32_t code;
    std::int32_t logCode;
    std::int32_t payload;
  };
  const std::vector<Case> cases = {
      {AuditFailure::worker(1), AuditFailure::Case::worker, 0, 1, 1},
      {AuditFailure::worker(2), AuditFailure::Case::worker, 0, 2, 2},
      {AuditFailure::database(5), AuditFailure::Case::database, 1, 1, 5},
      {AuditFailure::malformed(), AuditFailure::Case::malformed, 2, 2, 0},
      {AuditFailure::missingWorker(), AuditFailure::Case::missingWorker, 3, 3, 0},
      {AuditFailure::oversize(), AuditFailure::Case::oversize, 4, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.failure.kind(), c.kind);
    EXPECT_EQ(c.failure.code(), c.code);
    EXPECT_EQ(c.failure.logCode(), c.logCode);
    EXPECT_EQ(c.failure.payload(), c.payload);
  }
}

}  // namespace
}  // namespace zorvan::auditcore
