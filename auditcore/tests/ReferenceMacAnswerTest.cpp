// The worker's real answer for the reference Mac (generated at test time, scanned through the
// worker's test harness) must decode and validate here record by record: one word the worker
// writes outside the core's vocabularies would make the whole answer malformed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "auditcore/Probe.h"
#include "auditcore/tests/CatalogTestSupport.h"
#include "worker/tests/harness/reference_mac_scan.h"

namespace zorvan::auditcore {
namespace {

TEST(ReferenceMacAnswer, EveryRecordOfTheWorkersAnswerDecodesAndIsValid) {
  testing::TempFolder folder;
  const auto scan = zorvan::testing::scanReferenceMac("small", folder.path().string());
  ASSERT_EQ(scan.failure, "");
  const auto answer = nlohmann::json::parse(scan.answer);
  ASSERT_TRUE(answer.contains("result"));
  ASSERT_EQ(answer["result"].size(), Probe::sources().size());
  std::size_t rows = 0;
  for (const auto& record : answer["result"]) {
    const std::string source = record.value("source", "");
    SCOPED_TRACE(source);
    const auto probe = Probe::decode(record);
    ASSERT_TRUE(probe.ok());
    EXPECT_TRUE(Probe::isValid(*probe));
    EXPECT_NE(probe->status, "off");  // the reference request is a deep scan
    rows += probe->rows.size();
  }
  EXPECT_GT(rows, 15u);
}

}  // namespace
}  // namespace zorvan::auditcore
