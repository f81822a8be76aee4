// The worker's whole answer for the small and the large reference Mac, compared byte for byte with
// answers recorded from an earlier build (fixtures/reference_answers/): the small one in full, the
// large one as the SHA-256 of its bytes. A change meant to keep the worker's behaviour shows here
// every byte it moved. Only measured times differ between runs: "ms" and the counters
// "ade_cache_ms" and "supplement_ms" are set to 0 on both sides. The harness runs with TZ=UTC, so
// the local times the agent-log rows show are fixed too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/Sha256.h"
#include "worker/tests/harness/reference_mac_scan.h"
#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

using zorvan::testing::readWholeFile;
using zorvan::testing::scanReferenceMac;

const std::string kAnswers = std::string(ZORVAN_FIXTURES) + "/reference_answers";

// The answer with every measured time written as 0.
std::string withoutTimes(std::string_view answer) {
  static constexpr std::array<std::string_view, 3> kTimes = {
      "\"ms\":", "\"ade_cache_ms\":", "\"supplement_ms\":"};
  std::string out;
  out.reserve(answer.size());
  std::size_t i = 0;
  while (i < answer.size()) {
    const bool keyStart = i > 0 && (answer[i - 1] == '{' || answer[i - 1] == ',');
    const auto time = std::find_if(kTimes.begin(), kTimes.end(), [&](std::string_view key) {
      return keyStart && answer.substr(i, key.size()) == key;
    });
    if (time == kTimes.end()) {
      out += answer[i++];
      continue;
    }
    out += *time;
    out += '0';
    i += time->size();
    while (i < answer.size() && answer[i] >= '0' && answer[i] <= '9') ++i;
  }
  return out;
}

std::string scannedWithoutTimes(const std::string& size) {
  TempDir folder;
  const auto scan = scanReferenceMac(size, folder.path(), std::vector<std::string>{"TZ=UTC"});
  EXPECT_EQ(scan.failure, "");
  return withoutTimes(scan.answer);
}

TEST(ReferenceAnswer, TimesAreTheOnlyFieldsLeftOut) {
  EXPECT_EQ(withoutTimes(R"({"ms":12,"x":{"ade_cache_ms":3,"supplement_ms":40,"a_ms":5},)"
                         R"("name":"\"ms\":7","rows":[]})"),
            R"({"ms":0,"x":{"ade_cache_ms":0,"supplement_ms":0,"a_ms":5},)"
            R"("name":"\"ms\":7","rows":[]})");
}

TEST(ReferenceAnswer, SmallMacAnswersExactlyAsRecorded) {
  const std::string expected = readWholeFile(kAnswers + "/small.json");
  ASSERT_FALSE(expected.empty());
  const std::string answer = scannedWithoutTimes("small");
  if (answer == expected) return;
  const auto differs =
      std::mismatch(answer.begin(), answer.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(differs.first - answer.begin());
  const std::size_t from = at < 120 ? 0 : at - 120;
  ADD_FAILURE() << "first difference at byte " << at << "\nnow:      " << answer.substr(from, 240)
                << "\nrecorded: " << expected.substr(from, 240);
}

TEST(ReferenceAnswer, LargeMacAnswersExactlyAsRecorded) {
  std::string expected = readWholeFile(kAnswers + "/large.sha256");
  expected.erase(expected.find_last_not_of('\n') + 1);
  ASSERT_EQ(expected.size(), 64u);
  EXPECT_EQ(base::sha256Hex(scannedWithoutTimes("large")), expected);
}

}  // namespace
}  // namespace zorvan::worker
