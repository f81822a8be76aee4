// The worker's real answer for the reference Mac (generated at test time, scanned through the
// worker's test harness) must decode and validate here record by record: one word the worker
// writes outside the core's vocabularies would make the whole answer malformed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CatalogTestSupport.h"
#include "Probe.h"
#include "run_with_files.h"

namespace zorvan::auditcore {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ReferenceMacAnswer, EveryRecordOfTheWorkersAnswerDecodesAndIsValid) {
  testing::TempFolder folder;
  const std::string mac = folder.path().string() + "/mac";
  ASSERT_EQ(zorvan::testing::runWithFiles(
                {"/usr/bin/python3", ZORVAN_REFERENCE_MAC_SCRIPT, "--size", "small", "--now",
                 "1749988800", "--samples", ZORVAN_SAMPLES, mac},
                "/dev/null", folder.path().string() + "/make.out"),
            0);
  const std::string answerPath = folder.path().string() + "/answer.json";
  ASSERT_EQ(zorvan::testing::runWithFiles({ZORVAN_HARNESS_BINARY, mac}, mac + "/request.json",
                                          answerPath),
            0);

  const auto answer = nlohmann::json::parse(slurp(answerPath));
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
