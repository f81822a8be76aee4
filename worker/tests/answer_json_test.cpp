#include "worker/coreworker/audit/model/answer_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "worker/coreworker/audit/model/probe_json.h"
#include "worker/coreworker/exchange.h"

namespace zorvan::worker {
namespace {

// The output path the writer replaced: nlohmann's compact dump with invalid UTF-8 replaced, then
// the HTML-sensitive characters and line separators escaped.
template <typename T>
std::string throughNlohmann(const T& value) {
  return escapeForOutput(
      nlohmann::ordered_json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string written(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

TEST(AnswerJson, EscapesTextsAsTheApplicationExpects) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"plain", "\"plain\""},
      {"<b>&", R"("\u003cb\u003e\u0026")"},
      {"q\"b\\", R"("q\"b\\")"},
      {std::string("\b\f\n\r\t\x01\x1f\x7f", 8), "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
      {"x\u2028y\u2029z", R"("x\u2028y\u2029z")"},
      {"\u00e9\u20ac\U0001F600", "\"\u00e9\u20ac\U0001F600\""},
      {"a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"\xE2\x82"
       "A",
       "\"\xEF\xBF\xBD"
       "A\""},
      {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"end\xF0\x9F\x98", "\"end\xEF\xBF\xBD\""},
      {std::string("nul\0", 4), "\"nul\\u0000\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(written(c.in), c.out);
    EXPECT_EQ(written(c.in), throughNlohmann(c.in));
  }
}

TEST(AnswerJson, WritesEveryRandomTextAsTheOldPathDid) {
  // Bytes drawn mostly from the ranges where UTF-8 decoding and escaping decide something.
  const std::vector<unsigned char> alphabet = {0x00, 0x08, 0x0A, 0x1F, ' ',  '"',  '&',  '<',
                                               '>',  '\\', 'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                               0xA0, 0xA8, 0xA9, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                               0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::mt19937 random(28);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += static_cast<char>(alphabet[pick(random)]);
    ASSERT_EQ(written(text), throughNlohmann(text)) << ::testing::PrintToString(text);
  }
}

TEST(AnswerJson, WritesRecordsAsTheOldPathDid) {
  Probe full;
  full.source = "agents";
  full.status = Status::limit;
  full.exit = -1;
  full.ms = 1234;
  full.bytes = std::numeric_limits<std::int64_t>::max();
  full.read = 3;
  full.errors = std::numeric_limits<std::int64_t>::min();
  Finding& row = full.add({.category = "agents",
                           .kind = "policy",
                           .key = "k",
                           .name = "n <x>",
                           .state = "observed",
                           .info = "i\xFF",
                           .vendor = "v",
                           .risk = 3});
  row.revision = "r";
  row.serverHost = "mdm.example.com";
  row.organization = "Org & Co";
  row.subject = "s";
  row.origin = "o";
  row.observed = -5;
  row.teamApps = {"A", "B\u2028"};
  full.add({.category = "disk", .kind = "status", .key = "k2"});
  full.count("z");
  full.setCounter("a<", 7);
  Probe bare;
  bare.source = "btm";
  bare.status = Status::off;
  for (const Probe* probe : {&full, &bare}) {
    EXPECT_EQ(serialisedRecord(*probe), throughNlohmann(toJson(*probe)));
  }
  const std::string line = successResponse(-3, {bare, full}, "1.0<");
  EXPECT_EQ(line, "{\"id\":-3,\"jsonrpc\":\"2.0\",\"result\":[" + serialisedRecord(bare) + "," +
                      serialisedRecord(full) + "],\"rules\":\"1.0\\u003c\"}\n");
}

}  // namespace
}  // namespace zorvan::worker
