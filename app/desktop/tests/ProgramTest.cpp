// The application folder of this build, started the way a user or a script starts it (see
// ProgramRun.h): the mode a command line chooses, the desktop half it loads, the hand-over to a
// running instance, the headless run's document, failures and signals.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/desktop/DesktopHalf.h"
#include "app/desktop/LaunchMode.h"
#include "app/desktop/tests/DocumentChecks.h"
#include "app/desktop/tests/ProgramRun.h"
#include "base/testing/ProcessChecks.h"
#include "base/testing/TempFolder.h"
#include "contracts/Product.h"

namespace zorvan::desktop::testing {
namespace {

using nlohmann::json;

// A copy of the built application folder, elsewhere.
class CopiedApp {
 public:
  // Each copy lives in its own temporary folder, so tests can change its worker or desktop half
  // without touching the build.
  CopiedApp() { fs::copy(kAppFolder, app(), fs::copy_options::recursive); }
  fs::path app() const { return m_folder / "Zorvan.app"; }
  fs::path executable() const { return executableOf(app()); }
  fs::path worker() const { return app() / "Contents/MacOS/zorvan-core"; }
  // The old worker is deleted before writing, so the script is a new file. It has a shell shebang
  // and mode 0755, so it can be run.
  void replaceWorker(const std::string& body) const {
    fs::remove(worker());
    m_folder.write("Zorvan.app/Contents/MacOS/zorvan-core", "#!/bin/sh\n" + body + "\n", 0755);
  }

 private:
  TempFolder m_folder;
};

// Reads the whole event log and parses it one line at a time. A blank line or any text that is not
// JSON throws, and the test fails.
std::vector<json> eventLines(const fs::path& log) {
  std::vector<json> lines;
  std::istringstream in(readFile(log));
  for (std::string line; std::getline(in, line);) {
    lines.push_back(json::parse(line));  // every line must parse
  }
  return lines;
}

// Collects metrics.code from each "diagnostics.failed" event, in log order. The callers expect
// exactly one.
std::vector<std::int64_t> failureCodes(const fs::path& log) {
  std::vector<std::int64_t> codes;
  for (const json& event : eventLines(log)) {
    if (event["code"] == "diagnostics.failed") codes.push_back(event["metrics"]["code"]);
  }
  return codes;
}

// Every regular file below `folder`, relative to it.
std::set<std::string> filesBelow(const fs::path& folder) {
  // Relative paths in a sorted set, so a comparison does not depend on the order of iteration.
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
  }
  return files;
}

// Only the exact single argument "--diagnostics" runs headless. Extra arguments in either order, a
// different case, an "=" suffix and a single dash all take the desktop path. In the tests that
// path finds no display and exits 1.
TEST(ZorvanProgram, OnlyTheSingleSwitchPrintsADocumentAndTheRestAsksForADisplay) {
  const struct {
    std::vector<std::string> arguments;
    bool headless;
  } cases[] = {
      {{}, false},
      {{"--diagnostics"}, true},
      {{"--diagnostics", "x"}, false},
      {{"x", "--diagnostics"}, false},
      {{"--Diagnostics"}, false},
      {{"--diagnostics="}, false},
      {{"-diagnostics"}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Each argument is bracketed so that the empty list, "--diagnostics=" and their neighbours can
    // be told apart in a failure message.
    for (const auto& argument : c.arguments) shown += "[" + argument + "]";
    ProgramRun program(executableOf(kAppFolder), c.arguments);
    const Ended ended = program.run();
    ASSERT_TRUE(ended.exited) << shown;
    if (c.headless) {
      EXPECT_EQ(ended.status, 0) << shown;
      wholeDocument(ended.output);
      EXPECT_EQ(ended.errors, "") << shown;
    } else {
      EXPECT_EQ(ended.status, 1) << shown;
      EXPECT_EQ(ended.output, "") << shown;
      EXPECT_EQ(ended.errors, kNoDisplayMessage) << shown;
    }
  }
}

// The symlink sits in another folder. The desktop half must be found through the copy it points
// to, not beside the link and not in the build.
TEST(ZorvanProgram, ACopyOrALinkToItRunsItsOwnDesktopHalf) {
  CopiedApp copy;
  TempFolder elsewhere;
  fs::create_symlink(copy.executable(), elsewhere / "Zorvan");
  const Ended loaded = ProgramRun(elsewhere / "Zorvan", {}).run();
  ASSERT_TRUE(loaded.exited);
  EXPECT_EQ(loaded.status, 1);
  EXPECT_EQ(loaded.errors, kNoDisplayMessage);  // said by the half

  // Without the copy's half the build's own one is not taken instead.
  const fs::path half = desktopHalfPath(copy.executable());
  // Deleting the copy's half shows that nothing falls back to the build's half. The error names
  // the copy's path together with the loader's message.
  ASSERT_TRUE(fs::remove(half));
  const Ended missing = ProgramRun(elsewhere / "Zorvan", {}).run();
  ASSERT_TRUE(missing.exited);
  EXPECT_EQ(missing.status, kExitNoDesktopHalf);
  EXPECT_NE(missing.errors.find(half.string() + ": cannot open shared object file"),
            std::string::npos)
      << missing.errors;
}

// Each broken form of the half replaces the file in turn. Every one must end in kExitNoDesktopHalf
// with a message that starts with the path and fills exactly one line.
TEST(ZorvanProgram, ABrokenDesktopHalfIsOneLineAndStatusOneWhileTheHeadlessModeWorksOn) {
  CopiedApp copy;
  const fs::path half = desktopHalfPath(copy.executable());
  const std::string library = readFile(half);
  const struct {
    const char* name;
    std::optional<std::string> bytes;  // none: no file
  } cases[] = {
      {"cut short", library.substr(0, library.size() / 2)},
      {"not a library", "MZ\n"},
      {"a library without the entry", readFile(ZORVAN_NO_ENTRY_HALF)},
      {"missing", std::nullopt},
  };
  for (const auto& c : cases) {
    fs::remove(half);
    if (c.bytes) zorvan::testing::writeFile(half, *c.bytes);
    const Ended ended = ProgramRun(copy.executable(), {}).run();
    // When the run did not exit normally, status holds the signal.
    ASSERT_TRUE(ended.exited) << c.name << ": signal " << ended.status;
    EXPECT_EQ(ended.status, kExitNoDesktopHalf) << c.name;
    EXPECT_EQ(ended.output, "") << c.name;
    EXPECT_EQ(
        ended.errors.rfind("Zorvan: cannot load the menu-bar application: " + half.string(), 0), 0u)
        << c.name << ": " << ended.errors;
    EXPECT_EQ(std::count(ended.errors.begin(), ended.errors.end(), '\n'), 1) << c.name;
  }
  // The headless mode does not need the half, so it still prints a document with the half broken.
  const Ended headless = ProgramRun(copy.executable(), {"--diagnostics"}).run();
  ASSERT_TRUE(headless.exited);
  EXPECT_EQ(headless.status, 0);
  wholeDocument(headless.output);
}

// A first instance owns the socket in the runtime folder. A second launch with the same
// environment passes its request on and exits 0 without writing a log. SIGTERM to the first must
// then count as a session's end, with status 0 and menu 0 in the log.
TEST(ZorvanProgram, ASecondLaunchHandsOverAndASessionEndQuitsWithStatusZero) {
  TempFolder runtime;
  // The runtime folder is set to mode 0700, the permission the XDG runtime-directory rules call
  // for.
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  const auto prepare = [&](ProgramRun& program) {
    program.addEnvironment("QT_QPA_PLATFORM=offscreen");
    program.addEnvironment("XDG_RUNTIME_DIR=" + runtime.path().string());
  };
  ProgramRun first(executableOf(kAppFolder), {});
  prepare(first);
  first.start();
  // The socket file appearing shows the first instance is listening before the second starts.
  zorvan::testing::awaitFile(runtime / "zorvan/instance.socket");

  ProgramRun second(executableOf(kAppFolder), {});
  prepare(second);
  const Ended handedOver = second.run();
  EXPECT_TRUE(handedOver.exited);
  EXPECT_EQ(handedOver.status, 0);
  EXPECT_EQ(handedOver.errors, "");
  EXPECT_FALSE(fs::exists(second.logFile())) << "a second launch logs nothing";

  // Sent straight to the first instance's process.
  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  const Ended ended = first.wait();
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.status, 0);
  const std::string log = readFile(first.logFile());
  EXPECT_NE(log.find("\"code\":\"app.quit_request\",\"metrics\":{\"menu\":0"), std::string::npos)
      << log;
}

// Runs the real worker from a copied app folder and checks the printed document. The run's four
// milestone events must appear in order. The temporary folder must be empty afterwards, and only
// the event log and its rotation marker may remain in the home folder.
TEST(ZorvanProgram, AHeadlessRunWithTheRealWorkerPrintsTheScanAndKeepsOnlyTheEventLog) {
  CopiedApp copy;  // also shows that a copy elsewhere runs the same
  ProgramRun program(copy.executable(), {"--diagnostics"});
  const Ended ended = program.run();
  ASSERT_TRUE(ended.exited);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.errors, "");

  const json parsed = wholeDocument(ended.output);
  EXPECT_EQ(parsed["deep"], false);
  EXPECT_FALSE(parsed["report"]["probes"].empty());
  EXPECT_EQ(parsed["report"]["events"], json::array());

  std::optional<std::int64_t> run;
  std::vector<std::string> seen;
  // run follows the latest diagnostics.start, so only that run's events count. Events before it
  // are skipped, and events without a run metric read as 0.
  for (const json& event : parsed["events"]) {
    if (event["code"] == "diagnostics.start") run = event["metrics"]["run"].get<std::int64_t>();
    if (!run || event["metrics"].value("run", std::int64_t{0}) != *run) continue;
    const std::string code = event["code"];
    if (code == "diagnostics.start" || code == "scan.begin.diagnostics" ||
        code == "management.resolved" || code == "diagnostics.complete") {
      seen.push_back(code);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"diagnostics.start", "scan.begin.diagnostics",
                                            "management.resolved", "diagnostics.complete"}));
  EXPECT_TRUE(fs::is_empty(program.tmp()));
  EXPECT_EQ(filesBelow(program.home()), (std::set<std::string>{"Library/Logs/zorvan/.rotate",
                                                               "Library/Logs/zorvan/events.log"}));
}

// Each case breaks one thing: no worker, a worker that exits 7, a closed or full standard output,
// or TMPDIR as a file. Status 0 means the fallback document was printed, and status 1 means the
// output itself failed. Every case logs exactly one diagnostics.failed code. EBADF, ENOSPC and
// ENOTDIR are the errno values of the last three cases.
TEST(ZorvanProgram, FailuresPrintTheFallbackOrExitOneAndLogTheirCode) {
  CopiedApp copy;
  const struct {
    const char* name;
    std::string worker;  // "-": no worker; "": the real one; else a script's body
    Output output;
    bool tmpIsFile;
    int status;
    std::int64_t code;
  } cases[] = {
      {"no worker in the app folder", "-", Output::file, false, 0, 3},
      {"worker exits 7", "exit 7", Output::file, false, 0, 0},
      {"standard output closed", "", Output::closed, false, 1, EBADF},
      {"standard output full", "", Output::full, false, 1, ENOSPC},
      {"TMPDIR is a regular file", "", Output::file, true, 0, ENOTDIR},
  };
  for (const auto& c : cases) {
    if (c.worker == "-") {
      fs::remove(copy.worker());
    } else if (!c.worker.empty()) {
      copy.replaceWorker(c.worker);
    } else {
      // A new file rather than one written over: writing into a program file that something
      // still has open for execution fails with ETXTBSY.
      fs::remove(copy.worker());
      // Restores the real worker from the build after an earlier case replaced it.
      fs::copy_file(executableOf(kAppFolder).parent_path() / "zorvan-core", copy.worker());
    }
    ProgramRun program(copy.executable(), {"--diagnostics"}, c.output);
    TempFolder files;
    // TMPDIR points at a regular file containing "x".
    if (c.tmpIsFile) program.setTmpdir(files.write("tmp", "x"));
    const Ended ended = program.run();
    ASSERT_TRUE(ended.exited) << c.name << ": signal " << ended.status;
    EXPECT_EQ(ended.status, c.status) << c.name;
    EXPECT_EQ(ended.errors, "") << c.name;
    EXPECT_EQ(failureCodes(program.logFile()), std::vector<std::int64_t>{c.code}) << c.name;
    // The fallback document carries the product's rule version and no probes.
    if (c.status == 0) {
      const json parsed = wholeDocument(ended.output);
      EXPECT_EQ(parsed["rules"], contracts::Product::ruleVersion()) << c.name;
      EXPECT_EQ(parsed["report"]["probes"], json::array()) << c.name;
    }
    // When TMPDIR is a file there is no temporary folder to check.
    if (!c.tmpIsFile) {
      EXPECT_TRUE(fs::is_empty(program.tmp())) << c.name;
    }
    if (c.worker == "exit 7") {
      // The service logs the exit status; the run logs the failure's position afterwards.
      const std::vector<json> lines = eventLines(program.logFile());
      const auto named = [&lines](const char* code) {
        return std::find_if(lines.begin(), lines.end(),
                            [code](const json& event) { return event["code"] == code; });
      };
      const auto scanFailed = named("scan.failed.worker");
      ASSERT_NE(scanFailed, lines.end());
      EXPECT_EQ((*scanFailed)["metrics"]["code"], 7);
      // Both iterators point into the same vector, so the comparison checks which event was logged
      // first.
      EXPECT_LT(scanFailed, named("diagnostics.failed"));
    }
  }
}

// Two headless runs of the same copy, neither with a worker, must report different installation
// values.
TEST(ZorvanProgram, TwoRunsWithoutAWorkerShowDifferentInstallations) {
  CopiedApp copy;
  fs::remove(copy.worker());
  ProgramRun first(copy.executable(), {"--diagnostics"});
  ProgramRun second(copy.executable(), {"--diagnostics"});
  const Ended one = first.run();
  const Ended two = second.run();
  ASSERT_TRUE(one.exited && two.exited);
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(two.status, 0);
  EXPECT_NE(wholeDocument(one.output)["report"]["installation"],
            wholeDocument(two.output)["report"]["installation"]);
}

// The reader takes the first 100 bytes and closes its end of the pipe. The program must then exit
// with status 1, not be killed by SIGPIPE, and log EPIPE as the failure.
TEST(ZorvanProgram, AReaderThatLeavesEarlyIsAWriteErrorNotADeath) {
  ProgramRun program(executableOf(kAppFolder), {"--diagnostics"}, Output::pipe);
  // An event log large enough that the document cannot fit into the pipe's 64 KiB buffer.
  std::string lines;
  // Each line is 62 bytes with a distinct 13-digit time, so about 3,300 lines reach 200 KiB.
  for (int i = 0; lines.size() < 200 * 1024; ++i) {
    lines += R"({"code":"app.start","metrics":{"run":1},"time":)" +
             std::to_string(1700000000000 + i) + "}\n";
  }
  zorvan::testing::writeFile(program.logFile(), lines);
  fs::permissions(program.logFile(), fs::perms::owner_read | fs::perms::owner_write);
  program.start();
  std::string head;
  char buffer[100];
  // Each read asks only for the bytes still missing, so head ends at exactly 100 bytes.
  while (head.size() < sizeof buffer) {
    const ssize_t n = ::read(program.pipe(), buffer, sizeof buffer - head.size());
    ASSERT_GT(n, 0);
    head.append(buffer, static_cast<std::size_t>(n));
  }
  program.closePipe();
  const Ended ended = program.wait();
  ASSERT_TRUE(ended.exited) << "signal " << ended.status;
  EXPECT_EQ(ended.status, 1);
  // The first byte read is the start of the JSON document.
  EXPECT_EQ(head.front(), '{');
  EXPECT_EQ(failureCodes(program.logFile()), std::vector<std::int64_t>{EPIPE});
}

// The worker script writes its process id and then sleeps for an hour. Each quit signal must end
// both the program and the worker, leave the temporary folder empty and print nothing.
TEST(ZorvanProgram, AQuitSignalWhileTheWorkerRunsEndsEverythingQuickly) {
  CopiedApp copy;
  TempFolder files;
  const fs::path pidFile = files / "pid";
  // The worker would sleep past the test runner's time-out: only the quit can have ended it.
  copy.replaceWorker("echo $$ > '" + pidFile.string() + ".new'\nmv '" + pidFile.string() +
                     ".new' '" + pidFile.string() + "'\nexec /bin/sleep 3600");
  const struct {
    int signal;
    int status;
  } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
  for (const auto& c : cases) {
    fs::remove(pidFile);
    ProgramRun program(copy.executable(), {"--diagnostics"});
    program.start();
    zorvan::testing::awaitFile(pidFile);
    const pid_t worker = std::stoi(readFile(pidFile));
    ASSERT_EQ(::kill(program.pid(), c.signal), 0);
    const Ended ended = program.wait();
    ASSERT_TRUE(ended.exited) << c.signal;
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(ended.output, "") << c.signal;
    EXPECT_TRUE(fs::is_empty(program.tmp())) << c.signal;
    // Signal 0 only checks whether the process exists, and ESRCH means it no longer does.
    EXPECT_TRUE(::kill(worker, 0) != 0 && errno == ESRCH) << "worker " << worker << " is left";
  }
}

}  // namespace
}  // namespace zorvan::desktop::testing
