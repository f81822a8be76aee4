/*
 * Runs AuditService against a shell-script worker that saves how it was started and replies with
 * files each test prepares, so every check reads the worker's side from its HOME folder. The
 * fixture builds the service on first use, from options that point at that script, a scripted
 * catalog fetcher, fixed admin trust and a signer for rule catalogs. Helpers write answer-<id>,
 * exit-<id> and before-<id> files keyed by the scan number the service will assign, which starts
 * at 1 and rises by one for each scan that reaches the worker. Tests then inspect logged event
 * names and metrics, the requests the worker saved, the returned ScanResult and the cache and
 * history on disk. A last test runs the real worker binary instead of the script.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "auditcore/AuditService.h"
#include "auditcore/DiagnosticsLog.h"
#include "auditcore/tests/CatalogTestSupport.h"
#include "base/Base64.h"
#include "base/Sha256.h"
#include "contracts/Product.h"

namespace zorvan::auditcore {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::EventLog;
using testing::kProduct;
using testing::LoggedEvent;
using testing::payloadJson;
using testing::readFile;
using testing::signedEnvelope;
using testing::Signer;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Built-in rule version given to the service through options(); response() stamps it by default,
// so answers match the built-in catalog unless a test passes another version.
constexpr const char* kBuiltIn = "1.0.0";
constexpr auto kTimeout = 400ms;
// Passed as workerGrace; the watchdog test bounds the elapsed time by the timeout plus twice this
// grace plus kSlack.
constexpr auto kGrace = 300ms;
// Scheduling allowance added to that bound so that a loaded machine does not fail the timing
// check.
constexpr auto kSlack = 1500ms;

// The stand-in worker. It keeps what it was given in its HOME (the request, its environment,
// where its standard error goes, its argument count, process group and id), appends "start <id>"
// and "end <id>" to a trace, runs the optional snippet before-<id>, and answers with the file
// answer-<id> and the exit status in exit-<id>.
constexpr const char* kFakeWorker = R"(#!/bin/sh
/usr/bin/cat > "$HOME/incoming"
id=$(/usr/bin/sed -n 's/.*"id":\([0-9][0-9]*\).*/\1/p' "$HOME/incoming")
/usr/bin/mv "$HOME/incoming" "$HOME/request-$id.json"
/usr/bin/tr '\0' '\n' < /proc/$$/environ > "$HOME/environ-$id"
/usr/bin/readlink /proc/$$/fd/2 > "$HOME/stderr-$id"
echo "$#" > "$HOME/args-$id"
/usr/bin/cut -d' ' -f5 /proc/$$/stat > "$HOME/pgid-$id"
echo "start $id" >> "$HOME/trace"
echo $$ > "$HOME/pid-$id"
if [ -f "$HOME/before-$id" ]; then . "$HOME/before-$id"; fi
if [ -f "$HOME/answer-$id" ]; then /usr/bin/cat "$HOME/answer-$id"; fi
echo "end $id" >> "$HOME/trace"
exit $(/usr/bin/cat "$HOME/exit-$id" 2>/dev/null || echo 0)
)";

// Builds one row the service accepts: the id is meant to be a 32-digit hex id from hexId, risk
// stays within the 0 to 3 the edge tests use, and category, kind and state hold accepted values;
// name lets tests tell rows apart after sorting.
json row(std::string id, std::int64_t risk, std::string name = "row") {
  return {{"id", std::move(id)},  {"category", "profiles"},
          {"kind", "profile"},    {"name", std::move(name)},
          {"state", "installed"}, {"info", ""},
          {"vendor", ""},         {"revision", "r1"},
          {"risk", risk}};
}

// Formats n as a zero-padded, 32-digit lower-case hex id, so 1 becomes 31 zeros followed by "1";
// the 33-byte buffer holds the 32 digits plus the terminator.
std::string hexId(std::size_t n) {
  char text[33];
  std::snprintf(text, sizeof text, "%032zx", n);
  return text;
}

// One probe record as the worker reports it, with fixed counters; tests replace the rows or the
// status to build valid or broken answers.
json probeRecord(const std::string& source, json rows = json::array(),
                 const std::string& status = "ok") {
  return {{"source", source}, {"status", status}, {"exit", 0},   {"ms", 3},
          {"bytes", 10},      {"read", 1},        {"errors", 0}, {"rows", std::move(rows)}};
}

// One ok record without rows for each source, in the order given; with allSources() this gives the
// full 15-record result that an unrestricted scan expects.
json records(const std::vector<std::string>& sources) {
  json list = json::array();
  for (const auto& source : sources) list.push_back(probeRecord(source));
  return list;
}

// Copies the service's fixed source list; a request that names no sources is answered with one
// record for each of these.
std::vector<std::string> allSources() { return {Probe::sources().begin(), Probe::sources().end()}; }

// A JSON-RPC success answer for scan id; rules is the catalog version the worker claims to have
// applied, and std::nullopt leaves the key out so that a test can splice in a value that is not a
// string.
json response(std::int64_t id, json result, std::optional<std::string> rules = kBuiltIn) {
  json answer = {{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
  if (rules) answer["rules"] = *rules;
  return answer;
}

// A JSON-RPC error answer for scan id, with the code and message the service treats as an
// incompatible catalog when it had sent one.
std::string rejection(std::int64_t id) {
  return json{{"id", id},
              {"jsonrpc", "2.0"},
              {"error", {{"code", -32602}, {"message", "incompatible catalog"}}}}
      .dump();
}

// Splits text on line feeds and drops the separators, so the worker's NUL-to-newline dump of its
// environment becomes one entry per variable.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Hands out queued downloads; a download can be held until released.
class ScriptedFetcher final : public CatalogFetcher {
 public:
  // Counts the call and wakes awaitStarted before it blocks while held, so a test can learn that a
  // download is in flight and keep it there. Once released, it hands out the oldest queued body,
  // or a network failure when the queue is empty. The stop token is ignored, so a held fetch ends
  // only through release().
  FetchResult fetch(std::stop_token) override {
    std::unique_lock lock(m_mutex);
    ++m_started;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_hold; });
    if (m_answers.empty()) return FetchResult::failure(FetchError::network(7));
    FetchResult next = std::move(m_answers.front());
    m_answers.pop_front();
    return next;
  }

  // Queues a body; the FetchResult is built from the string, and bodies are handed out first in,
  // first out.
  void serve(std::string body) {
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(std::move(body));
  }
  // Makes each later fetch block after it has counted itself; a fetch already waiting stays
  // blocked until release().
  void hold() {
    std::lock_guard lock(m_mutex);
    m_hold = true;
  }
  // Clears the flag and notifies, so every fetch waiting in fetch() rechecks the flag and
  // continues.
  void release() {
    std::lock_guard lock(m_mutex);
    m_hold = false;
    m_changed.notify_all();
  }
  // Blocks until at least count fetches have begun, counted over the fetcher's whole life; it
  // relies on fetch() notifying after each increment.
  void awaitStarted(int count) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_started >= count; });
  }

 private:
  // Guards every field below; m_changed serves both waits, the one on the hold flag and the one on
  // the started count.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<FetchResult> m_answers;
  bool m_hold = false;
  int m_started = 0;
};

// Each test gets a fresh temporary folder holding the worker's HOME, the service's data folder and
// the fake worker, plus separate logs for service events and trust events.
class AuditServiceTest : public ::testing::Test {
 public:
  // Declared before the paths, so it is constructed first; the path members below are initialized
  // from it in declaration order.
  TempFolder temp;
  fs::path home = temp.path() / "home";
  fs::path data = temp.path() / "data";
  fs::path worker = temp.path() / "zorvan-core";
  EventLog log;
  EventLog trustLog;
  Signer signer;
  std::shared_ptr<ScriptedFetcher> fetcher = std::make_shared<ScriptedFetcher>();
  // Read by options() when the service is made, so a test changes it before its next call to
  // service().
  AdminTrustRead trustRead{0, std::vector<CertificateTrustSettings>{}};
  // Built on first use by service(), so a test can change timeout, trustRead or the options before
  // the service exists, or reset it to start over with scan number 1.
  std::optional<AuditService> made;
  // The fake worker starts a few tools of its own; only the watchdog tests shorten this.
  std::chrono::milliseconds timeout = 10s;

  // Creates HOME and installs the fake worker with read, write and execute rights for its owner
  // only; the data folder is not created here.
  AuditServiceTest() {
    fs::create_directories(home);
    writeFile(worker, kFakeWorker);
    fs::permissions(worker, fs::perms::owner_all);
  }

  // Points the service at the fake worker and at the fixture's fetcher, trust source, loggers and
  // signing key; timeout is read here, so a change applies only to services made afterwards.
  AuditService::Options options() {
    AuditService::Options o;
    o.executable = worker;
    o.directory = data;
    o.fetcher = fetcher;
    o.adminTrust = std::make_shared<FixedAdminTrustSource>(trustRead);
    o.trustLogger = &trustLog.logger();
    o.rulePublicKey = signer.publicKey();
    o.builtInRuleVersion = kBuiltIn;
    o.productId = std::string(kProduct);
    o.home = home.string();
    o.workerTimeout = timeout;
    o.workerGrace = kGrace;
    return o;
  }

  AuditService& service() {
    if (!made) made.emplace(options(), log.logger());
    return *made;
  }

  // Prepares the worker's reply for scan id: the text it prints and the status it exits with,
  // which the script reads from exit-<id>.
  void answer(std::int64_t id, const std::string& text, int status = 0) {
    writeFile(home / ("answer-" + std::to_string(id)), text);
    writeFile(home / ("exit-" + std::to_string(id)), std::to_string(status));
  }
  void answer(std::int64_t id, const json& text, int status = 0) {
    answer(id, text.dump(), status);
  }
  // A shell snippet the worker sources after it writes its pid and before it replies; tests use it
  // to delay the worker or replace it with a long sleep.
  void before(std::int64_t id, const std::string& snippet) {
    writeFile(home / ("before-" + std::to_string(id)), snippet + "\n");
  }
  // Reads one of the worker's dumps for scan id, for example seen("args", 1) reads args-1.
  std::string seen(const std::string& what, std::int64_t id) {
    return readFile(home / (what + "-" + std::to_string(id)));
  }
  std::string requestText(std::int64_t id) {
    return readFile(home / ("request-" + std::to_string(id) + ".json"));
  }
  json requestOf(std::int64_t id) { return json::parse(requestText(id)); }

  // A catalog for version, signed with the fixture's key, in the form both the fetcher serves and
  // the rule cache holds.
  std::string envelope(const char* version) { return signedEnvelope(signer, payloadJson(version)); }
  // Writes a signed catalog where the rule store keeps its cache file, so the next service made
  // finds that version installed.
  void cacheInstalled(const char* version) {
    writeFile(data / RuleStore::kCacheFileName, envelope(version));
  }
  // Downloads a catalog through a forced refresh; ASSERT_TRUE returns only from this helper, so
  // the calling test goes on even if the refresh fails, and its later checks catch that.
  void stage(const char* version) {
    fetcher->serve(envelope(version));
    ASSERT_TRUE(service().refreshRules(true));
  }

  // Copies the events in logged order, keeping each whose name matches exactly.
  std::vector<LoggedEvent> eventsNamed(const std::string& name) {
    std::vector<LoggedEvent> out;
    for (auto& event : log.events()) {
      if (event.name == name) out.push_back(event);
    }
    return out;
  }
  // Keeps every name that starts with scan.failed, whatever follows; rfind at position 0 works as
  // a prefix test.
  std::vector<std::string> failureEvents() {
    std::vector<std::string> out;
    for (const auto& name : log.names()) {
      if (name.rfind("scan.failed", 0) == 0) out.push_back(name);
    }
    return out;
  }
};

// The AuditFailure inside a failed result, or nullptr when the scan succeeded or failed with
// another alternative, such as a decode error or a cancellation.
const AuditFailure* failureOf(const base::Result<ScanResult, ScanError>& result) {
  return result.ok() ? nullptr : std::get_if<AuditFailure>(&result.error());
}

// The worker's own dumps show what the service gave it: the sorted environment must hold exactly
// these two variables, fd 2 must lead to /dev/null and $# must be 0.
TEST_F(AuditServiceTest, StartsTheWorkerWithExactlyHomeAndLangNoArgumentsAndNullStandardError) {
  answer(1, response(1, records({"profiles"})));
  ASSERT_TRUE(service().scan(false, {"profiles"}, "manual").ok());
  std::vector<std::string> environment = lines(seen("environ", 1));
  std::sort(environment.begin(), environment.end());
  EXPECT_EQ(environment, (std::vector<std::string>{"HOME=" + home.string(), "LANG=C"}));
  EXPECT_EQ(seen("stderr", 1), "/dev/null\n");
  EXPECT_EQ(seen("args", 1), "0\n");
  EXPECT_EQ(seen("pgid", 1), seen("pid", 1));  // a process group of its own
}

// Trust settings are sent only when the certificates probe runs, which includes the empty list
// that means all sources. The value maps the SHA-256 hex of each certificate's DER bytes to a
// trust word, and an unreadable read leaves the key out.
TEST_F(AuditServiceTest, SendsTheRequestWithAdminTrustOnlyWhenCertificatesRun) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    AdminTrustRead trust;
    std::optional<json> adminTrust;
  };
  const std::string der = "certificate bytes";
  const AdminTrustRead one{
      0, std::vector<CertificateTrustSettings>{{der, std::vector<TrustSettingsEntry>{}}}};
  const std::vector<Case> cases = {
      {"one other source", {"profiles"}, one, std::nullopt},
      {"all sources", {}, {0, std::vector<CertificateTrustSettings>{}}, json::object()},
      {"certificates named", {"certificates"}, one, json{{base::sha256Hex(der), "trusted"}}},
      {"trust settings unreadable", {}, {-1, std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no service and an empty HOME, so scan number 1 and its files are
    // fresh.
    made.reset();
    fs::remove_all(home);
    fs::create_directories(home);
    trustRead = c.trust;
    answer(1, response(1, records(c.sources.empty() ? allSources() : c.sources)));
    ASSERT_TRUE(service().scan(true, c.sources, "manual").ok());

    const std::string text = requestText(1);
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);  // compact, no line feed
    const json sent = json::parse(text);
    EXPECT_EQ(sent["jsonrpc"], "2.0");
    EXPECT_EQ(sent["method"], "scan");
    EXPECT_EQ(sent["id"], 1);
    EXPECT_EQ(sent["params"]["deep"], true);
    EXPECT_EQ(sent["params"]["sources"], json(c.sources));
    // No catalog is staged or installed, so no rules are sent.
    EXPECT_FALSE(sent["params"].contains("rules"));
    if (c.adminTrust) {
      EXPECT_EQ(sent["params"]["adminTrust"], *c.adminTrust);
    } else {
      EXPECT_FALSE(sent["params"].contains("adminTrust"));
    }
  }
  // Only the unreadable case reaches the trust logger, and it logs once.
  EXPECT_EQ(trustLog.names(), std::vector<std::string>{"trust.read_failed"});
}

// Scans the full source list three times: the first stores a baseline with one row, the second
// sees one added row, and the third repeats the second answer.
TEST_F(AuditServiceTest, RecordsValidAnswersAndAnIdenticalScanChangesNothing) {
  json baseline = records(allSources());
  // Index 1 is the second source in allSources() order; all rows go there, so every change comes
  // from one probe.
  baseline[1]["rows"] = json::array({row(hexId(1), 1, "a")});
  json grown = baseline;
  grown[1]["rows"].push_back(row(hexId(2), 2, "b"));
  answer(1, response(1, baseline));
  answer(2, response(2, grown));
  answer(3, response(3, grown));

  const auto first = service().scan(false, {}, "start");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->scanID, 1);
  EXPECT_EQ(first->ruleVersion, kBuiltIn);
  EXPECT_FALSE(first->storageError);
  EXPECT_EQ(first->installation.size(), 36u);
  EXPECT_EQ(first->probes.size(), 15u);
  EXPECT_TRUE(first->changes.empty());  // the first scan only sets the baseline

  const auto second = service().scan(false, {}, "periodic");
  ASSERT_TRUE(second.ok());
  ASSERT_EQ(second->changes.size(), 1u);
  EXPECT_EQ(second->changes[0].action, "added");
  EXPECT_EQ(second->history.size(), 1u);
  EXPECT_EQ(second->probes[1].rows[0].id, hexId(2));  // highest risk first

  const auto third = service().scan(false, {}, "periodic");
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third->scanID, 3);
  EXPECT_TRUE(third->changes.empty());
  // The unchanged third scan adds no history entry, so the count stays at 1.
  EXPECT_EQ(third->history.size(), 1u);
  // The installation id stays the same across scans of one service.
  EXPECT_EQ(third->installation, first->installation);

  const auto names = log.names();
  // Event order for the first scan: begin at index 0, one ok event per probe at indices 1 to 15,
  // then decoded at 16 and commit at 17.
  ASSERT_GE(names.size(), 18u);
  EXPECT_EQ(names.front(), "scan.begin.start");
  EXPECT_EQ(names[1], "probe.enrollment.ok");
  EXPECT_EQ(names[16], "scan.decoded");
  EXPECT_EQ(names[17], "history.commit");
  const auto decoded = eventsNamed("scan.decoded");
  // bytes is the length of the worker's whole answer as printed.
  EXPECT_EQ(decoded[0].metrics["bytes"], response(1, baseline).dump().size());
  EXPECT_EQ(decoded[0].metrics["probes"], 15);
  const auto commits = eventsNamed("history.commit");
  ASSERT_EQ(commits.size(), 3u);
  // The second scan commits one event, and that event is new.
  EXPECT_EQ(commits[1].metrics, (json{{"scan", 2},
                                      {"events", 1},
                                      {"new", 1},
                                      {"rule_rebaselines", 0},
                                      {"profile_baseline_held", 0}}));
}

// Two rows share hexId(1), with risks 1 and 3; only the row named high survives, the rest come out
// by falling risk, and the two risk-2 rows keep their input order here.
TEST_F(AuditServiceTest, SortsRowsByRiskAndDropsRepeatedIds) {
  const json rows = json::array({row(hexId(1), 1, "low"), row(hexId(2), 2, "mid"),
                                 row(hexId(1), 3, "high"), row(hexId(3), 2, "mid2")});
  answer(1, response(1, json::array({probeRecord("profiles", rows)})));
  const auto result = service().scan(false, {"profiles"}, "manual");
  ASSERT_TRUE(result.ok());
  std::vector<std::string> names;
  for (const auto& r : result->probes[0].rows) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"high", "mid", "mid2"}));
  const auto probe = eventsNamed("probe.profiles.ok");
  ASSERT_EQ(probe.size(), 1u);
  // One duplicate was dropped, leaving 3 of the 4 rows.
  EXPECT_EQ(probe[0].metrics["duplicates"], 1);
  EXPECT_EQ(probe[0].metrics["scan"], 1);
  EXPECT_EQ(probe[0].metrics["rows"], 3);
}

// Answers at the limits must all succeed and log no scan.failed event.
TEST_F(AuditServiceTest, AcceptsAnswersAtTheEdgesOfTheChecks) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    json result;
  };
  json many = json::array();
  // Exactly Probe::kMaxRows rows, the 3000 the case name gives; one more is refused in
  // RefusesMalformedAnswers.
  for (std::size_t i = 0; i < Probe::kMaxRows; ++i) many.push_back(row(hexId(i), 0));
  std::string upper = hexId(0xabcdef);
  // Upper-cases the hex letters of the id for 0xabcdef, to show that the id check accepts either
  // case.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  json withUnknownKey = probeRecord("profiles");
  withUnknownKey["extra"] = "ignored";
  const std::vector<Case> cases = {
      {"3000 rows", {"profiles"}, json::array({probeRecord("profiles", many)})},
      {"upper-case row id", {"profiles"}, json::array({probeRecord("profiles", {row(upper, 3)})})},
      {"a source named twice", {"profiles", "profiles"}, records({"profiles"})},
      {"unknown keys", {"profiles"}, json::array({withUnknownKey})},
      {"risks 0 and 3",
       {"profiles"},
       json::array({probeRecord("profiles", {row(hexId(1), 0), row(hexId(2), 3)})})},
  };
  // Each case is a new scan on the same service, so its number rises by one per case and matches
  // the answer file written for it.
  std::int64_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    answer(id, response(id, c.result));
    const auto result = service().scan(false, c.sources, "manual");
    EXPECT_TRUE(result.ok());
  }
  // No case may log a failure of any kind.
  EXPECT_TRUE(failureEvents().empty());
}

TEST_F(AuditServiceTest, RefusesMalformedAnswers) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    std::function<void(json&)> spoil;
    const char* detail;  // the event logged before "scan.failed.rpc"
    json metrics;
  };
  // Replaces the first record's rows with only the bad row.
  const auto rowCheck = [](json bad) {
    return [bad](json& answer) { answer["result"][0]["rows"] = json::array({bad}); };
  };
  // A valid row with one key overwritten by the bad value.
  const auto badRow = [&](const char* key, json value) {
    json r = row(hexId(1), 1);
    r[key] = std::move(value);
    return rowCheck(r);
  };
  json tooMany = json::array();
  // kMaxRows plus one rows, one past the limit, which the case reports as 3001.
  for (std::size_t i = 0; i <= Probe::kMaxRows; ++i) tooMany.push_back(row(hexId(i), 0));
  // Metrics for a single bad row in scan 1.
  const json invalid1 = {{"scan", 1}, {"rows", 1}};
  const std::vector<Case> cases = {
      {"another id", {}, [](json& a) { a["id"] = 2; }, nullptr, {}},
      {"another version", {}, [](json& a) { a["jsonrpc"] = "2.1"; }, nullptr, {}},
      {"empty result", {}, [](json& a) { a["result"] = json::array(); }, nullptr, {}},
      {"empty result for an unknown source",
       {"nosuch"},
       [](json& a) { a["result"] = json::array(); },
       nullptr,
       {}},
      {"a source missing",
       {},
       [](json& a) { a["result"].erase(a["result"].size() - 1); },
       "scan.source_mismatch",
       {{"scan", 1}, {"expected", 15}, {"received", 14}}},
      {"an unknown source requested",
       {"profiles", "nosuch"},
       [](json& a) { a["result"] = records({"profiles"}); },
       "scan.source_mismatch",
       {{"scan", 1}, {"expected", 2}, {"received", 1}}},
      {"a source twice",
       {},
       [](json& a) { a["result"].push_back(probeRecord("profiles")); },
       "scan.source_mismatch",
       {{"scan", 1}, {"expected", 15}, {"received", 16}}},
      {"a source not asked for",
       {"profiles"},
       [](json& a) { a["result"] = records({"launch"}); },
       "scan.source_mismatch",
       {{"scan", 1}, {"expected", 1}, {"received", 1}}},
      {"unknown status",
       {},
       [](json& a) { a["result"][0]["status"] = "fine"; },
       "scan.invalid_result",
       {{"scan", 1}, {"rows", 0}}},
      {"3001 rows",
       {},
       [&](json& a) { a["result"][0]["rows"] = tooMany; },
       "scan.invalid_result",
       {{"scan", 1}, {"rows", 3001}}},
      {"risk 4", {}, badRow("risk", 4), "scan.invalid_result", invalid1},
      {"risk -1", {}, badRow("risk", -1), "scan.invalid_result", invalid1},
      {"id of 31 digits", {}, badRow("id", hexId(1).substr(1)), "scan.invalid_result", invalid1},
      {"id of 33 digits", {}, badRow("id", hexId(1) + "0"), "scan.invalid_result", invalid1},
      {"id not hexadecimal",
       {},
       badRow("id", "g" + hexId(1).substr(1)),
       "scan.invalid_result",
       invalid1},
      {"unknown category", {}, badRow("category", "files"), "scan.invalid_result", invalid1},
      {"unknown kind", {}, badRow("kind", "gadget"), "scan.invalid_result", invalid1},
      {"unknown state", {}, badRow("state", "Installed"), "scan.invalid_result", invalid1},
  };
  // A new service and log for each case, so each spoiled answer is scan 1 and the tail of the log
  // belongs to that case alone; answer(1, ...) overwrites the previous case's files.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventLog caseLog;
    AuditService caseService(options(), caseLog.logger());
    // Starts from a full valid answer for the requested sources, or for every source when none are
    // named.
    json spoiled = response(1, records(c.sources.empty() ? allSources() : c.sources));
    c.spoil(spoiled);
    answer(1, spoiled);

    const auto result = caseService.scan(false, c.sources, "manual");
    const AuditFailure* failure = failureOf(result);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->kind(), AuditFailure::Case::malformed);
    auto events = caseLog.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "scan.failed.rpc");
    EXPECT_EQ(events.back().metrics, (json{{"scan", 1}, {"code", 2}}));
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& e) { return e.name == "history.commit"; }),
              0);
    if (c.detail != nullptr) {
      ASSERT_GE(events.size(), 2u);
      EXPECT_EQ(events[events.size() - 2].name, c.detail);
      EXPECT_EQ(events[events.size() - 2].metrics, c.metrics);
    }
  }
}

// Answers that are not a usable JSON-RPC response fail with a DecodeError that carries the
// decoder's code, not with an AuditFailure.
TEST_F(AuditServiceTest, AnAnswerThatIsNotAResponseFailsAsADecodingError) {
  struct Case {
    const char* name;
    std::string answer;
    int code;
  };
  const std::string valid = response(1, records({"profiles"})).dump();
  const std::vector<Case> cases = {
      {"not JSON", "garbage", DecodeError::kSyntax},
      {"no output", "", DecodeError::kSyntax},
      {"truncated", valid.substr(0, valid.size() / 2), DecodeError::kSyntax},
      {"invalid request error",
       json{{"id", 1}, {"jsonrpc", "2.0"}, {"error", {{"code", -32600}}}}.dump(),
       DecodeError::kKeyNotFound},
      // Without a catalog sent, the incompatible-catalog error is just another non-answer.
      {"incompatible catalog without a catalog", rejection(1), DecodeError::kKeyNotFound},
      {"rules not a string",
       response(1, records({"profiles"}), std::nullopt).dump().insert(1, R"("rules":5,)"),
       DecodeError::kTypeMismatch},
      {"a record without rows",
       R"({"id":1,"jsonrpc":"2.0","result":[{"source":"profiles","status":"ok","exit":0,"ms":0,"bytes":0,"read":0,"errors":0}]})",
       DecodeError::kKeyNotFound},
  };
  std::int64_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    std::string text = c.answer;
    // Every case answers the scan number it was given.
    if (const auto at = text.find(R"("id":1)"); at != std::string::npos) {
      // Replaces the 6 characters of "id":1, so the fourth case answers as "id":4; a text without
      // that field, such as garbage, is left alone.
      text.replace(at, 6, "\"id\":" + std::to_string(id));
    }
    answer(id, text);
    const auto result = service().scan(false, {"profiles"}, "manual");
    ASSERT_FALSE(result.ok());
    const auto* decoding = std::get_if<DecodeError>(&result.error());
    ASSERT_NE(decoding, nullptr);
    EXPECT_EQ(decoding->code, c.code);
    const auto failed = eventsNamed("scan.failed.decode");
    // One decode failure per case so far, so the count equals the case's scan number.
    ASSERT_EQ(failed.size(), static_cast<std::size_t>(id));
    EXPECT_EQ(failed.back().metrics, (json{{"scan", id}, {"code", c.code}}));
  }
}

TEST_F(AuditServiceTest, AcceptsExactly24MiBOfOutputAndRefusesOneByteMore) {
  // Appends spaces after the JSON text to reach an exact byte size; trailing whitespace keeps it
  // valid JSON, so the two answers differ only in length.
  const auto padded = [](std::int64_t id, std::size_t size) {
    std::string text = response(id, records({"profiles"})).dump();
    text.append(size - text.size(), ' ');
    return text;
  };
  const auto limit = static_cast<std::size_t>(AuditFailure::kMaxWorkerOutput);
  answer(1, padded(1, limit));
  answer(2, padded(2, limit + 1));

  const auto accepted = service().scan(false, {"profiles"}, "manual");
  ASSERT_TRUE(accepted.ok());
  // bytes reports the full padded length, the limit itself.
  EXPECT_EQ(eventsNamed("scan.decoded")[0].metrics["bytes"], limit);

  const auto refused = service().scan(false, {"profiles"}, "manual");
  const AuditFailure* failure = failureOf(refused);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->kind(), AuditFailure::Case::oversize);
  // The oversized answer is scan 2, and its failure carries code 4.
  EXPECT_EQ(eventsNamed("scan.failed.oversize")[0].metrics, (json{{"scan", 2}, {"code", 4}}));
}

TEST_F(AuditServiceTest, ANonZeroExitFailsAsTheWorkerWithItsStatus) {
  // Long enough for the first fake worker (it starts tools of its own) on a loaded machine.
  timeout = 2s;
  answer(1, response(1, records({"profiles"})), 1);
  before(2, "exec /usr/bin/sleep 30");  // ended by the watchdog
  const auto exited = service().scan(false, {"profiles"}, "manual");
  ASSERT_NE(failureOf(exited), nullptr);
  EXPECT_EQ(failureOf(exited)->kind(), AuditFailure::Case::worker);
  // For a plain exit the payload is the exit status, here 1.
  EXPECT_EQ(failureOf(exited)->payload(), 1);

  const auto started = SteadyClock::now();
  const auto sleeping = service().scan(false, {"profiles"}, "manual");
  // Bounds the run by the timeout, twice the grace for termination and scheduling slack: 2s +
  // 600ms + 1500ms = 4.1s.
  EXPECT_LT(SteadyClock::now() - started, timeout + 2 * kGrace + kSlack);
  ASSERT_NE(failureOf(sleeping), nullptr);
  EXPECT_EQ(failureOf(sleeping)->kind(), AuditFailure::Case::worker);
  // The watchdog's SIGTERM ends the sleep that replaced the worker, and the payload carries that
  // signal number instead of an exit status.
  EXPECT_EQ(failureOf(sleeping)->payload(), SIGTERM);

  const auto failed = eventsNamed("scan.failed.worker");
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].metrics, (json{{"scan", 1}, {"code", 1}}));
  EXPECT_EQ(failed[1].metrics, (json{{"scan", 2}, {"code", SIGTERM}}));
}

// Each case fails after scan.begin and logs exactly one more event. Unusable paths, including a
// relative one, give missing_worker with code 3; a file that starts but cannot be executed gives
// an io failure with ENOEXEC.
TEST_F(AuditServiceTest, AMissingOrUnstartableWorkerFailsBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    std::function<fs::path(AuditServiceTest&)> make;
    const char* event;
    int code;
  };
  const std::vector<Case> cases = {
      {"absent", [](AuditServiceTest& t) { return t.temp.path() / "absent"; },
       "scan.failed.missing_worker", 3},
      {"not executable",
       [](AuditServiceTest& t) {
         // Not made executable, unlike the fixture's worker.
         writeFile(t.temp.path() / "plain", "#!/bin/sh\n");
         return t.temp.path() / "plain";
       },
       "scan.failed.missing_worker", 3},
      {"a folder", [](AuditServiceTest& t) { return t.home; }, "scan.failed.missing_worker", 3},
      {"relative", [](AuditServiceTest&) { return fs::path("zorvan-core"); },
       "scan.failed.missing_worker", 3},
      {"not a program",
       [](AuditServiceTest& t) {
         const fs::path file = t.temp.path() / "garbage";
         // Executable but in no recognised program format; the expected code is ENOEXEC.
         writeFile(file, "\x01\x02 not a program");
         fs::permissions(file, fs::perms::owner_all);
         return file;
       },
       "scan.failed.io", ENOEXEC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventLog caseLog;
    auto o = options();
    o.executable = c.make(*this);
    AuditService service(o, caseLog.logger());
    const auto result = service.scan(false, {"profiles"}, "manual");
    ASSERT_FALSE(result.ok());
    const auto events = caseLog.events();
    // Nothing else is logged: no probe, decode or commit events.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "scan.begin.manual");
    EXPECT_EQ(events[1].name, c.event);
    EXPECT_EQ(events[1].metrics, (json{{"scan", 1}, {"code", c.code}}));
  }
}

TEST_F(AuditServiceTest, CancellingTerminatesTheWorkerWithoutAFailureEvent) {
  before(1, "/usr/bin/sleep 30");
  std::stop_source stop;
  // Asks to stop once the worker has written its pid, so the cancellation lands while the worker
  // sleeps in its snippet; the 5s cap keeps this thread from waiting forever if the worker never
  // starts.
  std::thread canceller([&] {
    const auto until = SteadyClock::now() + 5s;
    while (!fs::exists(home / "pid-1") && SteadyClock::now() < until) {
      std::this_thread::sleep_for(10ms);
    }
    stop.request_stop();
  });
  const auto started = SteadyClock::now();
  const auto result = service().scan(false, {"profiles"}, "manual", stop.get_token());
  canceller.join();
  EXPECT_LT(SteadyClock::now() - started, timeout / 2);  // well before the watchdog
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(std::holds_alternative<ScanCancelled>(result.error()));
  EXPECT_TRUE(failureEvents().empty());
  // kill with signal 0 only probes the pid; -1 means the worker can no longer be signalled.
  EXPECT_EQ(::kill(std::stoi(seen("pid", 1)), 0), -1);

  // Cancelled before it starts: no worker run, no number taken.
  std::stop_source early;
  // Already stopped before the call, so the scan is refused at once.
  early.request_stop();
  const auto skipped = service().scan(false, {"profiles"}, "manual", early.get_token());
  ASSERT_FALSE(skipped.ok());
  EXPECT_TRUE(std::holds_alternative<ScanCancelled>(skipped.error()));
  answer(2, response(2, records({"profiles"})));
  const auto next = service().scan(false, {"profiles"}, "manual");
  ASSERT_TRUE(next.ok());
  // Number 2 follows 1, so the scan cancelled before it started used no number.
  EXPECT_EQ(next->scanID, 2);
}

// A second scan, started while the first worker sleeps, must not start its worker until the first
// scan's history commit is logged; the trace shows the two runs never overlap.
TEST_F(AuditServiceTest, ASecondScanWaitsUntilTheFirstHasBeenRecorded) {
  before(1, "/usr/bin/sleep 0.3");
  answer(1, response(1, records({"profiles"})));
  answer(2, response(2, records({"launch"})));
  std::optional<base::Result<ScanResult, ScanError>> first;
  std::thread earlier([&] { first.emplace(service().scan(false, {"profiles"}, "manual")); });
  const auto until = SteadyClock::now() + 5s;
  // Waits for pid-1, so the first scan is surely running before the second begins.
  while (!fs::exists(home / "pid-1") && SteadyClock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
  const auto second = service().scan(false, {"launch"}, "queued");
  earlier.join();
  ASSERT_TRUE(first && first->ok());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(readFile(home / "trace"), "start 1\nend 1\nstart 2\nend 2\n");
  const auto names = log.names();
  const auto commit = std::find(names.begin(), names.end(), "history.commit");
  const auto begin2 = std::find(names.begin(), names.end(), "scan.begin.queued");
  // Iterator order in the name list: the first commit comes before the queued scan's begin event.
  EXPECT_LT(commit, begin2);
}

class CatalogRejectionTest : public AuditServiceTest,
                             public ::testing::WithParamInterface<const char*> {
 public:
  // The worker's refusal of scan `id`: the error object, or an answer that applied another
  // version than was sent.
  void refuse(std::int64_t id) {
    // Picks the refusal form from the test parameter.
    if (std::string(GetParam()) == "incompatible catalog") {
      answer(id, rejection(id));
    } else {
      // A valid answer stamped 1.9.9, which is neither the version sent nor the built-in one.
      answer(id, response(id, records(allSources()), "1.9.9"));
    }
  }
};

// With 1.1.0 cached and 1.2.0 staged, the first run sends 1.2.0 and is refused, the second sends
// 1.1.0 and is refused, and the third sends no catalog and succeeds under the built-in version as
// scan 3. Every run is widened to all sources and stays deep.
TEST_P(CatalogRejectionTest, DropsTheStagedThenTheInstalledCatalogAndRunsAgainUnderNewNumbers) {
  cacheInstalled("1.1.0");
  stage("1.2.0");
  refuse(1);
  refuse(2);
  answer(3, response(3, records(allSources())));

  const auto result = service().scan(true, {"profiles"}, "manual");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->scanID, 3);
  EXPECT_EQ(result->ruleVersion, kBuiltIn);
  EXPECT_EQ(result->probes.size(), 15u);

  // The catalog goes to the worker as the signed payload in base64; decoding it gives back the
  // payload JSON to compare with what was staged or cached.
  const auto payloadOf = [](const json& request) {
    return base::decodeBase64(request["params"]["rules"].get<std::string>()).value();
  };
  EXPECT_EQ(payloadOf(requestOf(1)), payloadJson("1.2.0"));
  EXPECT_EQ(payloadOf(requestOf(2)), payloadJson("1.1.0"));
  EXPECT_FALSE(requestOf(3)["params"].contains("rules"));
  for (int id = 1; id <= 3; ++id) {
    EXPECT_EQ(requestOf(id)["id"], id);
    EXPECT_EQ(requestOf(id)["params"]["sources"], json::array());
    EXPECT_EQ(requestOf(id)["params"]["deep"], true);
  }
  EXPECT_EQ(eventsNamed("rules.rejected").size(), 2u);
  EXPECT_TRUE(failureEvents().empty());
  // Dropped in memory only: the next start loads the cached catalog again.
  EXPECT_EQ(readFile(data / RuleStore::kCacheFileName), envelope("1.1.0"));
}

INSTANTIATE_TEST_SUITE_P(Rejections, CatalogRejectionTest,
                         ::testing::Values("incompatible catalog", "another version applied"),
                         [](const auto& param) {
                           // Gives the two parameters readable test names, since gtest accepts
                           // only letters, digits and underscores there.
                           return std::string(param.param) == "incompatible catalog"
                                      ? "IncompatibleCatalog"
                                      : "AnotherVersionApplied";
                         });

// An incompatible-catalog error for scan 7 while scan 1 runs is a plain decode failure: the
// catalog is not dropped and the scan is not repeated.
TEST_F(AuditServiceTest, AnIncompatibleCatalogErrorForAnotherScanIsNotARejection) {
  cacheInstalled("1.1.0");
  answer(1, rejection(7));
  const auto result = service().scan(false, {"profiles"}, "manual");
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(std::holds_alternative<DecodeError>(result.error()));
  EXPECT_TRUE(eventsNamed("rules.rejected").empty());
  EXPECT_EQ(eventsNamed("scan.failed.decode").size(), 1u);
  EXPECT_FALSE(fs::exists(home / "request-2.json"));  // no repeat
}

TEST_F(AuditServiceTest, AStagedCatalogWidensTheScanAndBecomesInstalledOnceApplied) {
  stage("1.2.0");
  answer(1, response(1, records(allSources()), "1.2.0"));
  answer(2, response(2, records({"profiles"}), "1.2.0"));

  const auto applied = service().scan(false, {"profiles"}, "manual");
  ASSERT_TRUE(applied.ok());
  EXPECT_EQ(requestOf(1)["params"]["sources"], json::array());
  EXPECT_EQ(applied->ruleVersion, "1.2.0");
  // Applying the staged catalog writes its signed envelope to the cache, and rules.installed
  // reports the envelope's byte size.
  EXPECT_EQ(readFile(data / RuleStore::kCacheFileName), envelope("1.2.0"));
  const auto installed = eventsNamed("rules.installed");
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0].metrics["bytes"], envelope("1.2.0").size());

  // Installed now: sent again, but the scan keeps to the sources asked for.
  const auto again = service().scan(false, {"profiles"}, "manual");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(requestOf(2)["params"]["sources"], json::array({"profiles"}));
  EXPECT_EQ(base::decodeBase64(requestOf(2)["params"]["rules"].get<std::string>()).value(),
            payloadJson("1.2.0"));
  // Sending the installed catalog again does not log another install.
  EXPECT_EQ(eventsNamed("rules.installed").size(), 1u);
}

TEST_F(AuditServiceTest, ARefreshDownloadsWhileTheServiceKeepsServingScans) {
  fetcher->serve(envelope("1.3.0"));
  fetcher->hold();
  std::atomic<bool> staged{false};
  std::thread refresh([&] { staged = service().refreshRules(false); });
  // Waits until the download is in flight and held, so the scan below runs during the refresh.
  fetcher->awaitStarted(1);

  answer(1, response(1, records({"profiles"})));
  const auto during = service().scan(false, {"profiles"}, "manual");
  ASSERT_TRUE(during.ok());
  // The held download is not staged yet, so the scan sends no catalog.
  EXPECT_FALSE(requestOf(1)["params"].contains("rules"));
  EXPECT_FALSE(service().refreshRules(true));  // one refresh at a time
  EXPECT_FALSE(staged.load());

  fetcher->release();
  refresh.join();
  // After the release the refresh thread stages 1.3.0, and the next scan sends it.
  EXPECT_TRUE(staged.load());
  EXPECT_EQ(eventsNamed("rules.staged").size(), 1u);
  EXPECT_FALSE(service().refreshRules(false));  // less than a day since the last attempt

  answer(2, response(2, records(allSources()), "1.3.0"));
  ASSERT_TRUE(service().scan(false, {"profiles"}, "manual").ok());
  EXPECT_EQ(base::decodeBase64(requestOf(2)["params"]["rules"].get<std::string>()).value(),
            payloadJson("1.3.0"));
}

// Activity is recorded while the data path is a plain file: the result keeps the probes, flags
// storageError and has no history, changes or installation id. Once the path is freed, the same
// service opens its history on the next record.
TEST_F(AuditServiceTest, RecordingSurvivesAnUnusableHistoryAndOpensItLater) {
  stage("1.2.0");  // staged only: recordings stay under the built-in version
  // A file in the data folder's place makes the history unusable.
  writeFile(data, "not a folder");
  const std::vector<Probe> activity = {
      *Probe::activity("delivery", "InstallProfile", std::chrono::system_clock::now())};

  // record takes the probes and a scan number, here 0, which shows up in the history events'
  // metrics.
  const ScanResult failed = service().record(activity, 0);
  EXPECT_TRUE(failed.storageError);
  EXPECT_EQ(failed.probes, activity);
  EXPECT_TRUE(failed.history.empty());
  EXPECT_TRUE(failed.changes.empty());
  EXPECT_EQ(failed.installation, "");
  EXPECT_EQ(failed.ruleVersion, kBuiltIn);
  ASSERT_EQ(eventsNamed("history.failed").size(), 1u);
  EXPECT_EQ(eventsNamed("history.failed")[0].metrics["scan"], 0);
  EXPECT_FALSE(service().clear().ok());

  fs::remove(data);
  const ScanResult stored = service().record(activity, 0);
  EXPECT_FALSE(stored.storageError);
  // The single activity probe counts as one change.
  EXPECT_EQ(stored.changes.size(), 1u);
  EXPECT_EQ(stored.ruleVersion, kBuiltIn);
  EXPECT_EQ(eventsNamed("history.commit")[0].metrics["scan"], 0);

  // clear empties the history, and the next record reports a different installation id.
  ASSERT_TRUE(service().clear().ok());
  const ScanResult afterClear = service().record({}, 0);
  EXPECT_TRUE(afterClear.history.empty());
  EXPECT_NE(afterClear.installation, stored.installation);
}

TEST_F(AuditServiceTest, AThrowawayHistoryRecordsInMemoryAndLeavesNothingInTheDataFolder) {
  const std::vector<Probe> activity = {
      *Probe::activity("delivery", "InstallProfile", std::chrono::system_clock::now())};
  AuditService::Options throwaway = options();
  throwaway.throwawayHistory = true;
  made.emplace(std::move(throwaway), log.logger());

  // record reports history and an installation id as usual while nothing goes to disk.
  const ScanResult recorded = service().record(activity, 1);
  EXPECT_FALSE(recorded.storageError);
  EXPECT_EQ(recorded.changes.size(), 1u);
  EXPECT_EQ(recorded.history.size(), 1u);
  EXPECT_EQ(recorded.installation.size(), 36u);
  EXPECT_EQ(eventsNamed("history.commit").size(), 1u);
  // Nothing is written where the history file would be.
  EXPECT_FALSE(fs::exists(data / History::kFileName));

  // A durable service on the same data folder finds no history and reports an installation id
  // different from the throwaway one.
  AuditService durable(options(), log.logger());
  const ScanResult fresh = durable.record({}, 2);
  EXPECT_FALSE(fresh.storageError);
  EXPECT_TRUE(fresh.history.empty());
  EXPECT_NE(fresh.installation, recorded.installation);
}

TEST_F(AuditServiceTest, AnUnreadableBaselineIsLoggedOnceAndRecordingGoesOn) {
  Probe profiles;
  profiles.source = "profiles";
  profiles.status = "ok";
  // One ok profiles probe, recorded as scan 1, so that a baseline row for profiles exists.
  profiles.read = 1;
  ASSERT_FALSE(service().record({profiles}, 1).storageError);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data / History::kFileName).c_str(), &db), SQLITE_OK);
  // Overwrites the stored baseline body for profiles with a lone '[', so decoding it fails with a
  // syntax error.
  EXPECT_EQ(sqlite3_exec(db, "UPDATE baseline SET body='[' WHERE source='profiles'", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  EXPECT_FALSE(service().record({profiles}, 2).storageError);
  EXPECT_FALSE(service().record({profiles}, 3).storageError);
  // Scan 2 meets the broken baseline and logs it; scan 3 logs nothing more, and all three records
  // still commit.
  auto logged = eventsNamed("history.baseline_unreadable");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].metrics["scan"], 2);
  EXPECT_EQ(logged[0].metrics["code"], DecodeError::kSyntax);
  EXPECT_TRUE(isAllowedEventCode(logged[0].name));
  EXPECT_EQ(eventsNamed("history.commit").size(), 3u);
  EXPECT_TRUE(eventsNamed("history.failed").empty());
}

TEST(AuditServiceEndToEnd, TheRealWorkerAnswersValidlyAndASecondScanRecordsNoChanges) {
  TempFolder temp;
  EventLog log;
  EventLog trustLog;
  AuditService::Options o;
  // The real worker binary, whose path comes from a build-time definition; this service gets no
  // fetcher or rule key.
  o.executable = fs::path(ZORVAN_CORE_BINARY);
  o.directory = temp.path() / "data";
  o.home = (temp.path() / "home").string();
  fs::create_directories(temp.path() / "home");
  o.adminTrust = std::make_shared<FixedAdminTrustSource>(
      AdminTrustRead{0, std::vector<CertificateTrustSettings>{}});
  o.trustLogger = &trustLog.logger();
  AuditService service(o, log.logger());

  const auto first = service.scan(true, {}, "start");
  ASSERT_TRUE(first.ok()) << ::testing::PrintToString(log.names());
  ASSERT_EQ(first->probes.size(), 15u);
  std::set<std::string> sources;
  int missing = 0;
  for (const Probe& probe : first->probes) {
    EXPECT_TRUE(Probe::isValid(probe)) << probe.source;
    sources.insert(probe.source);
    if (probe.status == "missing") ++missing;
  }
  EXPECT_EQ(sources, std::set<std::string>(Probe::sources().begin(), Probe::sources().end()));
  EXPECT_GT(missing, 0);  // no Mac here: most probes find nothing to read
  EXPECT_FALSE(first->storageError);
  // No catalog is installed, so the rule version is the product's built-in one.
  EXPECT_EQ(first->ruleVersion, contracts::Product::ruleVersion());

  const auto second = service.scan(true, {}, "periodic");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->scanID, 2);
  // A second deep scan of the same machine finds nothing changed.
  EXPECT_TRUE(second->changes.empty());
  EXPECT_FALSE(second->storageError);
}

}  // namespace
}  // namespace zorvan::auditcore
