/*
 * These tests cover the headless diagnostics run from start to end: find a scratch folder, run a
 * scan worker, make the document, write it to the output channel. The fixture feeds runDiagnostics
 * its own logger, RunControl and temporary folders. It runs the real worker or a shell script, and
 * writes to a ScriptedChannel that decides what each write takes. Each test then checks the
 * printed document with wholeDocument and reads the event log line by line. When anything fails, a
 * fallback document must still be written once, exactly one "diagnostics.failed" event must carry
 * a numeric code, and the scratch folder must end up empty.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <new>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/desktop/DiagnosticsRun.h"
#include "app/desktop/tests/DocumentChecks.h"
#include "app/desktop/tests/ScriptedChannel.h"
#include "auditcore/Diagnostics.h"
#include "base/testing/ProcessChecks.h"
#include "base/testing/TempFolder.h"
#include "contracts/Product.h"

namespace zorvan::desktop {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChannelStep;
using testing::failing;
using testing::ScriptedChannel;
using testing::taking;
using testing::wholeDocument;

class DiagnosticsRunTest : public ::testing::Test {
 protected:
  // temporaryRoot defaults to m_scratch so that tests can assert afterwards that the run left
  // nothing there. A caller passes `root` to point it at a path that cannot be a folder.
  int run(OutputChannel& output, std::optional<fs::path> worker, DocumentMaker maker = {},
          std::optional<fs::path> root = std::nullopt) {
    return runDiagnostics({.logger = m_logger,
                           .output = output,
                           .control = m_control,
                           .worker = std::move(worker),
                           .temporaryRoot = root ? *root : m_scratch.path(),
                           .makeDocument = std::move(maker)});
  }

  fs::path realWorker() const { return ZORVAN_CORE_BINARY; }

  // Every call rewrites the same executable script named zorvan-core in m_tools with mode 0755.
  // Each case therefore replaces the previous case's worker.
  fs::path fakeWorker(const std::string& body) {
    return m_tools.write("zorvan-core", "#!/bin/sh\n" + body + "\n", 0755);
  }

  // The event log's lines, each parsed (a line that does not parse fails the test).
  std::vector<json> events() {
    // The logger may buffer, so it is flushed first; otherwise recent events would be missing from
    // the file.
    m_logger.flush();
    std::vector<json> lines;
    std::ifstream in(m_logs.path() / "events.log");
    for (std::string line; std::getline(in, line);) {
      lines.push_back(json::parse(line));
    }
    return lines;
  }

  std::vector<std::string> codes() {
    std::vector<std::string> names;
    for (const json& event : events()) names.push_back(event["code"]);
    return names;
  }

  // The "code" of every "diagnostics.failed" event.
  std::vector<std::int64_t> failureCodes() {
    std::vector<std::int64_t> found;
    for (const json& event : events()) {
      // Only failure events count here. Their numeric reason sits under metrics.code, not under
      // the top-level "code", which holds the event name.
      if (event["code"] == "diagnostics.failed") found.push_back(event["metrics"]["code"]);
    }
    return found;
  }

  // What a fallback document shows: no probes, the built-in rules, nothing deep.
  static void expectFallback(const json& parsed, const std::string& context) {
    // A fallback carries the product's built-in rule version, because no scan supplied any rules.
    EXPECT_EQ(parsed["rules"], contracts::Product::ruleVersion()) << context;
    EXPECT_EQ(parsed["deep"], false) << context;
    EXPECT_TRUE(parsed["report"]["probes"].empty()) << context;
    EXPECT_TRUE(parsed["report"]["events"].empty()) << context;
  }

  // m_scratch is where runs make their temporary folders, m_logs holds events.log, and m_tools
  // holds fake workers and files that block a path.
  zorvan::testing::TempFolder m_scratch;
  zorvan::testing::TempFolder m_logs;
  zorvan::testing::TempFolder m_tools;
  // Declared after m_logs, so the folder exists by the time the logger is built on it.
  contracts::AppLogger m_logger{m_logs.path()};
  // Shared with every run, so a test can call stop before a run or from another thread during one.
  RunControl m_control;
};

TEST_F(DiagnosticsRunTest, AScanOfThisMachinePrintsItsDocumentAndLeavesNoFolder) {
  ScriptedChannel output;
  ASSERT_EQ(run(output, realWorker()), kExitDocumentWritten);

  const json parsed = wholeDocument(output.taken());
  EXPECT_EQ(parsed["schema"], 1);
  EXPECT_EQ(parsed["deep"], false);
  EXPECT_FALSE(parsed["report"]["probes"].empty());
  // The fresh history recorded every row as added; the document still lists no change.
  EXPECT_TRUE(parsed["report"]["events"].empty());

  // Other event codes are skipped, but these four must appear in this order, each exactly once.
  const std::vector<std::string> expected = {"diagnostics.start", "scan.begin.diagnostics",
                                             "management.resolved", "diagnostics.complete"};
  std::vector<std::string> seen;
  for (const json& event : parsed["events"]) {
    const std::string code = event["code"];
    if (std::find(expected.begin(), expected.end(), code) != expected.end()) seen.push_back(code);
    // Every event copied into the document must carry the run id of this fixture's logger.
    EXPECT_EQ(event["metrics"]["run"], m_logger.run()) << code;
  }
  EXPECT_EQ(seen, expected);

  // In the log, the completion event must count as many probes as the document lists, with one
  // scan and error 0.
  for (const json& event : events()) {
    if (event["code"] != "diagnostics.complete") continue;
    EXPECT_EQ(event["metrics"]["probes"], parsed["report"]["probes"].size());
    EXPECT_EQ(event["metrics"]["scan"], 1);
    EXPECT_EQ(event["metrics"]["error"], 0);
  }
  EXPECT_TRUE(failureCodes().empty());
  EXPECT_TRUE(fs::is_empty(m_scratch.path()));
}

TEST_F(DiagnosticsRunTest, AFailedScanPrintsTheFallbackAndLogsItsCode) {
  const struct {
    const char* name;
    std::string worker;  // script body; empty: no worker at all
    std::int64_t code;
    std::string before;  // the event logged before the failure, with the same "code" when set
    std::int64_t beforeCode;
  } cases[] = {
      {"missing worker", "", 3, "scan.failed.missing_worker", 3},
      {"worker exit 7", "exit 7", 0, "scan.failed.worker", 7},
      // Read first, as a worker does: one that leaves its request unread and exits 0 is a
      // write error when it has gone before the request was written.
      {"answer that is no JSON", "cat >/dev/null; echo 'not json'", 101, "scan.failed.decode", 101},
  };
  // events.log is removed at the start of each case, so failureCodes and the neighbouring-event
  // check see only that case's events.
  for (const auto& c : cases) {
    fs::remove(m_logs.path() / "events.log");
    ScriptedChannel output;
    // An empty script body means the worker path names a file that does not exist in m_tools.
    const fs::path worker = c.worker.empty() ? m_tools / "absent" : fakeWorker(c.worker);
    ASSERT_EQ(run(output, worker), kExitDocumentWritten) << c.name;
    expectFallback(wholeDocument(output.taken()), c.name);
    // The failure codes come from FailureCodeTest's mapping. A worker exit logs 0, its position
    // among the failures, while the scan event before it logs the exit status 7.
    EXPECT_EQ(failureCodes(), std::vector<std::int64_t>{c.code}) << c.name;

    const std::vector<json> logged = events();
    const auto failed = std::find_if(logged.begin(), logged.end(), [](const json& event) {
      return event["code"] == "diagnostics.failed";
    });
    // The failed event cannot be the first one, so the event just before it (the scan failure) can
    // be checked.
    ASSERT_NE(failed, logged.begin()) << c.name;
    EXPECT_EQ((failed - 1)->at("code"), c.before) << c.name;
    EXPECT_EQ((failed - 1)->at("metrics")["code"], c.beforeCode) << c.name;
    EXPECT_TRUE(fs::is_empty(m_scratch.path())) << c.name;
  }
}

TEST_F(DiagnosticsRunTest, AFolderThatCannotBeMadeIsAFailureBeforeAnyScan) {
  // A plain file used as the temporary root: making a folder under it fails with ENOTDIR.
  const fs::path notAFolder = m_tools.write("tmp", "x");
  ScriptedChannel output;
  ASSERT_EQ(run(output, realWorker(), {}, notAFolder), kExitDocumentWritten);
  expectFallback(wholeDocument(output.taken()), "tmp is a file");
  EXPECT_EQ(failureCodes(), std::vector<std::int64_t>{ENOTDIR});
  // Only two events: the run stopped before any scan began.
  EXPECT_EQ(codes(), (std::vector<std::string>{"diagnostics.start", "diagnostics.failed"}));
}

// Two fallbacks made in a row must not share the same installation value.
TEST_F(DiagnosticsRunTest, TwoFailedRunsDrawDifferentInstallations) {
  ScriptedChannel first;
  ScriptedChannel second;
  ASSERT_EQ(run(first, m_tools / "absent"), kExitDocumentWritten);
  ASSERT_EQ(run(second, m_tools / "absent"), kExitDocumentWritten);
  EXPECT_NE(wholeDocument(first.taken())["report"]["installation"],
            wholeDocument(second.taken())["report"]["installation"]);
}

// A fallback is tried only when the failed write put out nothing. Otherwise it would follow a
// partial first document. If the fallback write also fails, the run ends with kExitNoDocument.
TEST_F(DiagnosticsRunTest, AWriteFailureFallsBackOnlyWhenNoByteWentOut) {
  const struct {
    const char* name;
    std::vector<ChannelStep> steps;
    int exit;
    std::int64_t code;
    bool fallbackOut;  // the output is exactly the fallback document
  } cases[] = {
      // A second document would be glued to the first one's remains.
      {"cut short", {taking(10), failing(EPIPE)}, kExitNoDocument, EPIPE, false},
      {"refused, then taken", {failing(ENOSPC)}, kExitDocumentWritten, ENOSPC, true},
      {"refused twice", {failing(ENOSPC), failing(ENOSPC)}, kExitNoDocument, ENOSPC, false},
  };
  for (const auto& c : cases) {
    fs::remove(m_logs.path() / "events.log");
    ScriptedChannel output(c.steps);
    ASSERT_EQ(run(output, realWorker()), c.exit) << c.name;
    EXPECT_EQ(failureCodes(), std::vector<std::int64_t>{c.code}) << c.name;
    if (c.fallbackOut) {
      expectFallback(wholeDocument(output.taken()), c.name);
    } else {
      // The expected output length is the first step's take: 10 for "cut short", and 0 when the
      // first step is an error.
      const std::size_t taken = c.steps.front().error ? 0 : c.steps.front().take;
      EXPECT_EQ(output.taken().size(), taken) << c.name;
    }
    EXPECT_TRUE(fs::is_empty(m_scratch.path())) << c.name;
  }
}

TEST_F(DiagnosticsRunTest, ADocumentThatCannotBeMadeFallsBackAndNoFallbackIsExitOne) {
  int calls = 0;
  ScriptedChannel output;
  // The maker throws bad_alloc on its first call only, so the failure is recorded as ENOMEM and
  // the second call makes the fallback.
  const DocumentMaker failsOnce = [&calls](const auditcore::Snapshot& snapshot,
                                           std::string_view installation) {
    if (calls++ == 0) throw std::bad_alloc();
    return auditcore::Diagnostics::make(snapshot, {}, installation, false);
  };
  ASSERT_EQ(run(output, realWorker(), failsOnce), kExitDocumentWritten);
  expectFallback(wholeDocument(output.taken()), "made on the second try");
  EXPECT_EQ(failureCodes(), std::vector<std::int64_t>{ENOMEM});

  fs::remove(m_logs.path() / "events.log");
  ScriptedChannel nothing;
  // With no worker the scan fails with code 3. This maker then cannot even make the fallback, so
  // nothing is written, the channel is never called, and only the scan's failure is logged.
  const DocumentMaker neverMade = [](const auditcore::Snapshot&, std::string_view) -> std::string {
    throw std::bad_alloc();
  };
  EXPECT_EQ(run(nothing, m_tools / "absent", neverMade), kExitNoDocument);
  EXPECT_EQ(nothing.calls(), 0u);
  EXPECT_EQ(failureCodes(), std::vector<std::int64_t>{3});
}

TEST_F(DiagnosticsRunTest, AStopEndsTheWorkerAndTheRunWithoutWriting) {
  // The pid is written to a .new file and then renamed, so awaitFile can never see a partly
  // written number.
  const fs::path pidFile = m_tools / "pid";
  // The worker would sleep past the test runner's time-out: only the stop can have ended it.
  const fs::path worker =
      fakeWorker("echo $$ > '" + pidFile.string() + ".new'\nmv '" + pidFile.string() + ".new' '" +
                 pidFile.string() + "'\nexec /bin/sleep 3600");
  ScriptedChannel output;
  // The run blocks while the worker sleeps, so it runs on another thread while this thread stops
  // it.
  auto status = std::async(std::launch::async, [&] { return run(output, worker); });
  zorvan::testing::awaitFile(pidFile);
  const pid_t pid = std::stoi(zorvan::testing::readFile(pidFile));

  EXPECT_FALSE(m_control.stop(SIGTERM));
  // A stopped run returns kExitSignalBase plus the signal number, writes nothing and logs no
  // failure.
  EXPECT_EQ(status.get(), kExitSignalBase + SIGTERM);
  EXPECT_EQ(output.calls(), 0u);
  EXPECT_TRUE(failureCodes().empty());
  EXPECT_TRUE(fs::is_empty(m_scratch.path()));
  // kill with signal 0 failing with ESRCH shows that the worker process no longer exists.
  EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "the worker " << pid << " is still there";
}

TEST_F(DiagnosticsRunTest, AStopBeforeTheRunStartsNoWorker) {
  const fs::path marker = m_tools / "started";
  const fs::path worker = fakeWorker("touch '" + marker.string() + "'");
  // The stop is requested before the run starts, so the run returns the signal status without
  // spawning the worker, and the marker is never touched.
  ASSERT_FALSE(m_control.stop(SIGHUP));
  ScriptedChannel output;
  EXPECT_EQ(run(output, worker), kExitSignalBase + SIGHUP);
  EXPECT_EQ(output.calls(), 0u);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_TRUE(fs::is_empty(m_scratch.path()));
}

}  // namespace
}  // namespace zorvan::desktop
