#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "auditcore/AuditFailure.h"
#include "auditcore/ScanAnswer.h"

namespace zorvan::auditcore {
namespace {

using json = nlohmann::json;

constexpr std::int64_t kScan = 7;
const std::vector<std::string> kProfilesOnly = {"profiles"};

json profilesRow(std::string name) {
  return {{"id", "0123456789ABCDEF0123456789ABCDEF"},
          {"category", "profiles"},
          {"kind", "profile"},
          {"name", std::move(name)},
          {"state", "installed"},
          {"info", ""},
          {"vendor", ""},
          {"revision", "r1"},
          {"risk", 1}};
}

// A valid answer to a scan of "profiles" with one row.
std::string validAnswer(const std::string& rowName = "Wi-Fi") {
  const json record = {{"source", "profiles"},
                       {"status", "ok"},
                       {"exit", 0},
                       {"ms", 3},
                       {"bytes", 10},
                       {"read", 1},
                       {"errors", 0},
                       {"rows", json::array({profilesRow(rowName)})}};
  return json{{"id", kScan}, {"jsonrpc", "2.0"}, {"result", json::array({record})}}.dump();
}

// The valid answer with an extra member (ignored by decoding) of `arrays` nested empty arrays,
// so the deepest level is arrays + 1 (the answer object itself is level 1).
std::string answerNestedTo(std::size_t arrays) {
  std::string answer = validAnswer();
  answer.insert(1, "\"extra\":" + std::string(arrays, '[') + std::string(arrays, ']') + ",");
  return answer;
}

// -1 when the answer passed, else the decoding error's code (0 for any other failure).
int outcome(const base::Result<ScanAnswer, ScanAnswerError>& decoded) {
  if (decoded) return -1;
  return decoded.error().kind == ScanAnswerError::Kind::decode ? decoded.error().decode.code : 0;
}

TEST(ScanAnswer, NestingUpToTheLimitDecodesAndOneLevelMoreIsASyntaxError) {
  struct Case {
    const char* label;
    std::string answer;
    int expected;
    std::string rowName;  // of the decoded answer
  };
  // Brackets inside texts are no nesting, also after escaped quotes and backslashes.
  const std::string bracketsInText = "a\\\"" + std::string(3 * kMaxAnswerNesting, '[');
  const std::vector<Case> cases = {
      {"at the limit", answerNestedTo(kMaxAnswerNesting - 1), -1, "Wi-Fi"},
      {"one level deeper", answerNestedTo(kMaxAnswerNesting), DecodeError::kSyntax, ""},
      {"brackets in a text", validAnswer(bracketsInText), -1, bracketsInText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto decoded = decodeScanAnswer(c.answer, kScan, kProfilesOnly, false);
    EXPECT_EQ(outcome(decoded), c.expected);
    if (decoded) {
      EXPECT_EQ(decoded->probes.at(0).rows.at(0).name, c.rowName);
    }
  }
}

// Runs `decode` on `make()`'s bytes in a child process and gives its outcome and how far the
// child's peak resident size rose during the decoding alone, in bytes. The child's peak starts
// afresh at the fork, so nothing this process did before can hide the rise.
struct Measured {
  std::int64_t outcome = 0;
  std::int64_t riseBytes = 0;
};

Measured measureInChild(const std::function<std::string()>& make) {
  std::array<int, 2> pipe{};
  if (::pipe(pipe.data()) != 0) return {0, -1};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    const std::string bytes = make();
    const auto peakKib = [] {
      rusage use{};
      ::getrusage(RUSAGE_SELF, &use);
      return static_cast<std::int64_t>(use.ru_maxrss);
    };
    const std::int64_t before = peakKib();
    const auto decoded = decodeScanAnswer(bytes, kScan, kProfilesOnly, false);
    const std::array<std::int64_t, 2> result = {outcome(decoded), (peakKib() - before) * 1024};
    const auto written = ::write(pipe[1], result.data(), sizeof result);
    ::_exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  ::close(pipe[1]);
  std::array<std::int64_t, 2> result = {0, -1};
  const auto read = ::read(pipe[0], result.data(), sizeof result);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (read != static_cast<ssize_t>(sizeof result) || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {0, -1};
  }
  return {result[0], result[1]};
}

TEST(ScanAnswer, DeepNestingOfTheLargestAnswerFailsWithoutBuildingIt) {
  struct Case {
    const char* label;
    std::string unit;
    std::size_t bytes;
  };
  constexpr std::size_t kMiB = 1024 * 1024;
  constexpr auto kLargest = static_cast<std::size_t>(AuditFailure::kMaxWorkerOutput);
  const std::vector<Case> cases = {
      {"4 MiB of [", "[", 4 * kMiB},
      {"the largest answer of [", "[", kLargest},
      {"4 MiB of {\"a\":", "{\"a\":", 4 * kMiB},
      {"the largest answer of {\"a\":", "{\"a\":", kLargest},
  };
  constexpr std::int64_t kMaxRiseBytes = 50'000'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Measured measured = measureInChild([&c] {
      std::string bytes;
      bytes.reserve(c.bytes);
      while (bytes.size() + c.unit.size() <= c.bytes) bytes += c.unit;
      return bytes;
    });
    EXPECT_EQ(measured.outcome, DecodeError::kSyntax);
    ASSERT_GE(measured.riseBytes, 0);
    EXPECT_LT(measured.riseBytes, kMaxRiseBytes);
    std::printf("%s: peak rose by %lld bytes\n", c.label,
                static_cast<long long>(measured.riseBytes));
  }
}

}  // namespace
}  // namespace zorvan::auditcore
