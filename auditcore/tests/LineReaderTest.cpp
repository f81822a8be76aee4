#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auditcore/LineReader.h"

namespace zorvan::auditcore {
namespace {

struct Collected {
  std::vector<std::string> lines;
  std::size_t maxPending = 0;
};

// Feeds `input` in chunks of `chunk` bytes and records the lines and the most bytes held.
Collected readAll(const std::string& input, std::size_t chunk, std::size_t limit) {
  Collected out;
  LineReader reader(limit);
  const auto onLine = [&](std::string_view line) { out.lines.emplace_back(line); };
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    reader.feed(std::string_view(input).substr(at, chunk), onLine);
    out.maxPending = std::max(out.maxPending, reader.pendingBytes());
  }
  reader.finish(onLine);
  return out;
}

TEST(LineReader, SplitsLinesWhateverTheChunkSize) {
  const std::string input = "first\nsecond\n\nthird\r\nlast";
  const std::vector<std::string> expected = {"first", "second", "", "third\r", "last"};
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 100u}) {
    EXPECT_EQ(readAll(input, chunk, 64).lines, expected) << chunk;
  }
}

TEST(LineReader, DropsLinesAtTheLimitWithoutHoldingThem) {
  const std::size_t limit = 16;
  struct Case {
    const char* label;
    std::string input;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"one byte under the limit", std::string(15, 'a') + "\nb\n", {std::string(15, 'a'), "b"}},
      {"exactly the limit", std::string(16, 'a') + "\nb\n", {"b"}},
      {"far past the limit", std::string(1000, 'a') + "\nb\nc", {"b", "c"}},
      {"long last line without a break", "b\n" + std::string(40, 'a'), {"b"}},
      {"two long lines in a row",
       std::string(20, 'a') + "\n" + std::string(20, 'c') + "\nd\n",
       {"d"}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {1u, 5u, 16u, 17u, 4096u}) {
      const Collected got = readAll(c.input, chunk, limit);
      EXPECT_EQ(got.lines, c.lines) << c.label << " chunk " << chunk;
      EXPECT_LT(got.maxPending, limit) << c.label << " chunk " << chunk;
    }
  }
}

TEST(LineReader, DefaultLimitIsTheActivityLineLimit) {
  LineReader reader;
  std::vector<std::size_t> sizes;
  const auto onLine = [&](std::string_view line) { sizes.push_back(line.size()); };
  reader.feed(std::string(65535, 'x') + "\n", onLine);
  reader.feed(std::string(65536, 'x') + "\n", onLine);
  // An endless line fed in pieces never grows the buffer past the limit.
  for (int i = 0; i < 64; ++i) {
    reader.feed(std::string(4096, 'y'), onLine);
    ASSERT_LT(reader.pendingBytes(), ManagementActivity::kMaxLineBytes);
  }
  reader.feed("\nok\n", onLine);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{65535, 2}));
  EXPECT_EQ(reader.droppedLines(), 2u);
}

}  // namespace
}  // namespace zorvan::auditcore
