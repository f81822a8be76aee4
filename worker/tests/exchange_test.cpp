#include "worker/coreworker/exchange.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "worker/coreworker/audit/model/builtin_rules.h"

namespace zorvan::worker {
namespace {

using nlohmann::json;

class MissingTools final : public CommandRunner {
 public:
  RunResult run(const Deadline&, Clock::duration, const std::string&,
                const std::vector<std::string>&) const override {
    return RunResult{"", "", -1, Status::missing};
  }
};

std::string ask(std::string_view input) {
  static const MissingTools runner;
  Host host;
  host.runner = &runner;
  auto rules = builtInRules();
  EXPECT_TRUE(rules.has_value());
  return answer(input, rules ? *rules : Rules{}, host);
}

TEST(Exchange, RejectsWhatDoesNotReadAsAScanRequest) {
  struct Case {
    std::string input;
    int code;
    std::int64_t id;
  };
  const std::vector<Case> cases = {
      {"", -32600, 0},
      {"null", -32600, 0},
      {"[]", -32600, 0},
      {"\"scan\"", -32600, 0},
      {"42", -32600, 0},
      {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"scan\"", -32600, 0},
      {R"({"jsonrpc":"2.0","id":"7","method":"scan"})", -32600, 0},
      {R"({"jsonrpc":"2.0","id":7.5,"method":"scan"})", -32600, 0},
      {R"({"jsonrpc":"2.0","id":9223372036854775808,"method":"scan"})", -32600, 0},
      {R"({"jsonrpc":"2.0","id":3,"method":"Scan"})", -32600, 3},
      {R"({"jsonrpc":"2","id":3,"method":"scan"})", -32600, 3},
      {R"({"jsonrpc":"2.00","id":3,"method":"scan"})", -32600, 3},
      {R"({"jsonrpc":2.0,"id":3,"method":"scan"})", -32600, 3},
      {R"({"id":3,"method":"scan"})", -32600, 3},
      {R"({"jsonrpc":"2.0","id":4,"method":"scan","params":[]})", -32600, 4},
      {R"({"jsonrpc":"2.0","id":4,"method":"scan","params":{"deep":"yes"}})", -32600, 4},
      {R"({"jsonrpc":"2.0","id":4,"method":"scan","params":{"sources":["btm",1]}})", -32600, 4},
      {R"({"jsonrpc":"2.0","id":4,"method":"scan","params":{"sources":"btm"}})", -32600, 4},
      {R"({"jsonrpc":"2.0","id":4,"method":"scan","params":{"rules":"not base64!"}})", -32600, 4},
      {R"({"jsonrpc":"2.0","id":4,"method":"scan","params":{"adminTrust":{"ab":1}}})", -32600, 4},
      {R"({"jsonrpc":"2.0","id":4,"method":"scan","params":{"adminTrust":{"ab":"always"}}})",
       -32600, 4},
      {R"({"jsonrpc":"2.0","id":5,"method":"scan","params":{"rules":"e30="}})", -32602, 5},
  };
  for (const auto& c : cases) {
    const std::string out = ask(c.input);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    const json response = json::parse(out);
    ASSERT_TRUE(response.contains("error")) << c.input;
    EXPECT_FALSE(response.contains("result")) << c.input;
    EXPECT_EQ(response["error"]["code"], c.code) << c.input;
    EXPECT_EQ(response["error"]["message"],
              c.code == -32600 ? "invalid request" : "incompatible catalog");
    EXPECT_EQ(response["id"], c.id) << c.input;
    EXPECT_EQ(response["jsonrpc"], "2.0");
  }
}

TEST(Exchange, ErrorKeysComeInByteOrder) {
  EXPECT_EQ(ask(R"({"jsonrpc":"2.0","id":3,"method":"Scan"})"),
            "{\"error\":{\"code\":-32600,\"message\":\"invalid request\"},\"id\":3,"
            "\"jsonrpc\":\"2.0\"}\n");
}

TEST(Exchange, AnswersAPlainRequestWithEveryTask) {
  const json response = json::parse(ask(R"({"jsonrpc":"2.0","id":7,"method":"scan"})"));
  EXPECT_EQ(response["id"], 7);
  EXPECT_EQ(response["rules"], "");
  ASSERT_EQ(response["result"].size(), 15u);
  int off = 0;
  for (const auto& probe : response["result"]) off += probe["status"] == "off";
  EXPECT_EQ(off, 5);
}

TEST(Exchange, ReadsOneValueAndIgnoresWhatFollows) {
  const std::vector<std::string> inputs = {
      R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"sources":["btm"]}} trailing)",
      R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"sources":["btm"]}}{"id":2})",
      std::string(R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"sources":["btm"]}})") +
          "\xFF\xFE garbage",
      " \t\n" +
          std::string(R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"sources":["btm"]}})") +
          std::string("\0{", 2),
  };
  for (const auto& input : inputs) {
    const json response = json::parse(ask(input));
    EXPECT_EQ(response["id"], 1) << input;
    ASSERT_EQ(response["result"].size(), 1u) << input;
    EXPECT_EQ(response["result"][0]["source"], "btm");
    EXPECT_EQ(response["result"][0]["status"], "off");
  }
}

std::string encodeBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned int n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

TEST(Exchange, AppliesAValidCatalogAndNamesItsVersion) {
  const std::string catalog = R"({"schema":1,"product":"zorvan","version":"1.12.3",
    "vendors":[{"name":"Example MDM","ids":["com.example"],"agents":["exampled"],"teams":[]}],
    "policies":{"permissions":{"Camera":2},"payloads":{"com.apple.mdm":"mdm"},
      "browsers":[],"ai":[],"gateways":[],"gatewayCertificates":[]}})";
  const json response = json::parse(
      ask(R"({"jsonrpc":"2.0","id":8,"method":"scan","params":{"sources":["btm"],"rules":")" +
          encodeBase64(catalog) + R"("}})"));
  EXPECT_EQ(response["rules"], "1.12.3");
  EXPECT_EQ(response["id"], 8);
  EXPECT_EQ(response["result"].size(), 1u);
}

TEST(Exchange, AnEmptyCatalogStringMeansTheBuiltInRules) {
  const json response = json::parse(
      ask(R"({"jsonrpc":"2.0","id":8,"method":"scan","params":{"sources":["btm"],"rules":""}})"));
  EXPECT_EQ(response["rules"], "");
  EXPECT_EQ(response["result"].size(), 1u);
}

TEST(Exchange, MatchesKeysWithoutRegardToCase) {
  const json response = json::parse(ask(
      R"({"JSONRPC":"2.0","Id":11,"Method":"scan","PARAMS":{"Sources":["fv.status"],"DEEP":true}})"));
  EXPECT_EQ(response["id"], 11);
  ASSERT_EQ(response["result"].size(), 1u);
  EXPECT_EQ(response["result"][0]["source"], "fv.status");
}

TEST(Exchange, UnknownSourcesGiveAnEmptyArray) {
  EXPECT_EQ(ask(R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"sources":["nope"]}})"),
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":[],\"rules\":\"\"}\n");
}

TEST(Exchange, LooksUpTheUserNameOnlyWhenThePreferencesRun) {
  static const MissingTools runner;
  std::atomic<int> asked = 0;
  Host host;
  host.runner = &runner;
  host.user = [&] {
    ++asked;
    return std::string();
  };
  const std::vector<std::pair<std::string, int>> cases = {{R"(["none"])", 0},
                                                          {R"(["launch","agents","btm"])", 0},
                                                          {R"(["preferences"])", 1},
                                                          {"[]", 1}};
  for (const auto& [sources, times] : cases) {
    asked = 0;
    answer(R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"sources":)" + sources + "}}",
           *builtInRules(), host);
    EXPECT_EQ(asked, times) << sources;
  }
}

TEST(Exchange, NullsReadAsDefaults) {
  const json response = json::parse(ask(
      R"({"jsonrpc":"2.0","id":null,"method":"scan","params":{"rules":null,"deep":null,"sources":null,"adminTrust":null}})"));
  EXPECT_EQ(response["id"], 0);
  EXPECT_EQ(response["result"].size(), 15u);
}

TEST(Exchange, ReadsAdminTrustAndTellsAbsentFromEmpty) {
  const auto absent = readRequest(R"({"params":{}})");
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->adminTrust.has_value());
  const auto empty = readRequest(R"({"params":{"adminTrust":{}}})");
  ASSERT_TRUE(empty.ok());
  ASSERT_TRUE(empty->adminTrust.has_value());
  EXPECT_TRUE(empty->adminTrust->empty());
  const auto some = readRequest(R"({"params":{"adminTrust":{"ab":"deny","cd":"limited"}}})");
  ASSERT_TRUE(some.ok());
  EXPECT_EQ(*some->adminTrust, (AdminTrust{{"ab", "deny"}, {"cd", "limited"}}));
}

TEST(Exchange, EscapesHtmlSeparatorsAndRepairsUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"a":"<b>&"})", R"({"a":"\u003cb\u003e\u0026"})"},
      {"{\"a\":\"x\u2028y\u2029z\"}", R"({"a":"x\u2028y\u2029z"})"},
      {"{\"a\":\"\u00e9\"}", "{\"a\":\"\u00e9\"}"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(escapeForOutput(in), want);

  Probe probe;
  probe.source = "t";
  probe.add({.category = "disk", .kind = "status", .key = "k", .name = "bad\xC3", .state = "yes"})
      .revision = "r\xFF";
  const std::string out = successResponse(1, {probe}, "");
  EXPECT_NE(out.find("\"bad\xEF\xBF\xBD\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"r\xEF\xBF\xBD\""), std::string::npos) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1);
}

TEST(Exchange, WritesRecordsInTheirOwnKeyOrder) {
  Probe probe;
  probe.source = "fv.status";
  probe.add({.category = "disk", .kind = "status", .key = "status", .state = "yes"});
  probe.count("z");
  probe.count("a");
  Probe bare;
  bare.source = "btm";
  bare.status = Status::off;
  const std::string out = successResponse(9, {bare, probe}, "1.2.3");
  EXPECT_EQ(out,
            "{\"id\":9,\"jsonrpc\":\"2.0\",\"result\":["
            "{\"source\":\"btm\",\"status\":\"off\",\"exit\":0,\"ms\":0,\"bytes\":0,\"read\":0,"
            "\"errors\":0,\"rows\":[]},"
            "{\"source\":\"fv.status\",\"status\":\"ok\",\"exit\":0,\"ms\":0,\"bytes\":0,"
            "\"read\":0,\"errors\":0,\"rows\":[{\"id\":\"" +
                probe.rows[0].id +
                "\",\"category\":\"disk\",\"kind\":\"status\",\"name\":\"\",\"state\":\"yes\","
                "\"info\":\"\",\"vendor\":\"\",\"risk\":0,\"revision\":\"\"}],"
                "\"counters\":{\"a\":1,\"z\":1}}],\"rules\":\"1.2.3\"}\n");
}

TEST(Exchange, OptionalRowFieldsAppearOnlyWhenSet) {
  Probe probe;
  probe.source = "t";
  Finding& row = probe.add({.category = "agents",
                            .kind = "policy",
                            .key = "k",
                            .name = "n",
                            .state = "observed",
                            .risk = 1});
  row.serverHost = "mdm.example.com";
  row.organization = "Org";
  row.subject = "s";
  row.origin = "o";
  row.observed = 1700000000;
  row.teamApps = {"A", "B"};
  const json r = json::parse(successResponse(1, {probe}, ""))["result"][0]["rows"][0];
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys.size(), 15u);
  EXPECT_EQ(r["observed"], 1700000000);
  EXPECT_EQ(r["teamApps"], json({"A", "B"}));
}

struct CoreRun {
  int status;
  std::string out;
  std::string err;
};

CoreRun runWith(const RuleFileLookup& files, const std::string& input) {
  static const MissingTools runner;
  Host host;
  host.runner = &runner;
  FILE* in = tmpfile();
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  fwrite(input.data(), 1, input.size(), in);
  rewind(in);
  const int status = runCore(files, fileno(in), fileno(out), fileno(err), host);
  auto slurp = [](FILE* f) {
    std::string text;
    rewind(f);
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
  };
  fclose(in);
  return {status, slurp(out), slurp(err)};
}

TEST(CoreProgram, StopsBeforeReadingWhenABuiltInRuleFileIsBroken) {
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"rules/vendors.json", "{not json"},
      {"rules/policies.json", "[]"},
      {"rules/signed-apps.json", ""},
  };
  for (const auto& [path, bytes] : broken) {
    const RuleFileLookup files =
        [&, path = path, bytes = bytes](std::string_view name) -> std::optional<std::string_view> {
      if (name == path) return std::string_view(bytes);
      return builtInRuleFile(name);
    };
    const CoreRun run = runWith(files, R"({"jsonrpc":"2.0","id":1,"method":"scan"})");
    EXPECT_NE(run.status, 0) << path;
    EXPECT_EQ(run.err, "invalid bundled rules\n") << path;
    EXPECT_EQ(run.out, "") << path;
  }
  const RuleFileLookup missing = [](std::string_view name) -> std::optional<std::string_view> {
    if (name == "rules/signed-apps.json") return std::nullopt;
    return builtInRuleFile(name);
  };
  EXPECT_EQ(runWith(missing, "{}").err, "invalid bundled rules\n");
}

TEST(CoreProgram, AnswersThroughItsDescriptors) {
  const CoreRun run = runWith(
      builtInRuleFile, R"({"jsonrpc":"2.0","id":4,"method":"scan","params":{"sources":["btm"]}})");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(json::parse(run.out)["id"], 4);
}

// The program itself: reads standard input through the limit, always exits 0 once it answered.
std::pair<std::string, int> runCore(const std::string& input) {
  // Tests run in parallel processes: each needs its own input file.
  std::string path = testing::TempDir() + "core-input-XXXXXX";
  const int fd = mkstemp(path.data());
  EXPECT_GE(fd, 0);
  close(fd);
  std::ofstream(path, std::ios::binary) << input;
  const std::string command = std::string(ZORVAN_CORE_BINARY) + " < " + path + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  unlink(path.c_str());
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(CoreProgram, AnswersOnOneLineAndExitsZero) {
  const auto [out, status] = runCore(R"({"jsonrpc":"2.0","id":7,"method":"scan"})");
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  const json response = json::parse(out);
  EXPECT_EQ(response["result"].size(), 15u);
  EXPECT_EQ(response["rules"], "");
}

TEST(CoreProgram, InputIsCutAtOneMebibyte) {
  // A request padded past the limit is cut inside the value and refused; the same request padded
  // to end just before the limit is answered.
  const std::string head =
      R"({"jsonrpc":"2.0","id":2,"method":"scan","params":{"sources":["btm"]},"pad":")";
  const std::string tail = "\"}";
  const std::string fits =
      head + std::string(protocol::kMaxRequestBytes - head.size() - tail.size(), 'x') + tail;
  const std::string over = head + std::string(protocol::kMaxRequestBytes, 'x') + tail;
  EXPECT_EQ(json::parse(runCore(fits).first)["result"].size(), 1u);
  const auto [out, status] = runCore(over);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(json::parse(out)["error"]["code"], -32600);
}

TEST(CoreProgram, ErrorResponsesExitZero) {
  const auto [out, status] = runCore("not json");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(json::parse(out)["error"]["code"], -32600);
}

}  // namespace
}  // namespace zorvan::worker
