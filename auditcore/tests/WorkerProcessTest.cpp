#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "auditcore/WorkerProcess.h"
#include "auditcore/tests/CatalogTestSupport.h"
#include "base/testing/ProcessChecks.h"

namespace zorvan::auditcore {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;
using testing::writeFile;
using zorvan::testing::awaitFile;
namespace fs = std::filesystem;
using Kind = WorkerProcess::Outcome::Kind;
using SteadyClock = std::chrono::steady_clock;

constexpr auto kTimeout = 300ms;
constexpr auto kGrace = 300ms;

class WorkerProcessTest : public ::testing::Test {
 protected:
  TempFolder temp;
  // A run that is not about the watchdog never meets it, however loaded the machine: the test
  // runner's time-out is what ends a run that hangs. Only the watchdog test shortens it.
  std::chrono::milliseconds timeout = std::chrono::hours(1);

  fs::path script(const std::string& name, const std::string& body) {
    const fs::path file = temp.path() / name;
    writeFile(file, "#!/bin/sh\n" + body + "\n");
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }

  WorkerProcess::Options options(const fs::path& executable) const {
    WorkerProcess::Options o;
    o.executable = executable;
    o.home = temp.path().string();
    o.timeout = timeout;
    o.grace = kGrace;
    return o;
  }

  WorkerProcess::Outcome run(const fs::path& executable, std::string_view input = "",
                             std::stop_token stop = {}) {
    auto ran = WorkerProcess::run(options(executable), input, std::move(stop));
    if (!ran) throw std::runtime_error("launch failed: " + ran.error().message());
    return std::move(*ran);
  }

  // Every child was reaped: nothing is left for the test process to wait for.
  void TearDown() override {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
};

TEST_F(WorkerProcessTest, ReportsTheWholeOutputAndTheExitStatusOrSignal) {
  struct Case {
    const char* name;
    const char* body;
    int status;
  };
  const std::vector<Case> cases = {
      {"exits 0", "/usr/bin/cat", 0},
      {"exits 3", "/usr/bin/cat; exit 3", 3},
      {"ended by a signal", "/usr/bin/cat; kill -USR1 $$", SIGUSR1},
  };
  const std::string input(200'000, 'r');  // more than one pipe buffer and one read chunk
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = run(script("worker.sh", c.body), input);
    ASSERT_EQ(outcome.kind, Kind::finished);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.output.size(), input.size());
    EXPECT_TRUE(outcome.output == input);
  }
}

TEST_F(WorkerProcessTest, WatchdogEndsARunThatDoesNotFinishWithinItsDeadlinePlusGrace) {
  // Each worker marks in a file how far it got. On a loaded machine the watchdog may come before
  // it got there, and SIGTERM then ends the shell at once; what is checked is what that point
  // demands. Whatever waits (a sleeper, a holder of the output) would otherwise outlast the test
  // runner's time-out, so a run that returns at all did not wait for it.
  const fs::path release = temp.path() / "release";
  const std::string holder = "/usr/bin/sh -c 'while [ ! -e " + release.string() + " ] && [ -d " +
                             temp.path().string() + " ]; do /usr/bin/sleep 0.05; done'";
  struct Case {
    const char* name;
    std::string body;
    int status;          // once the worker reached its mark
    std::string output;  // likewise
  };
  const std::vector<Case> cases = {
      {"sleeps", "echo > \"$HOME/mark\"; exec /usr/bin/sleep 3600", SIGTERM, ""},
      {"ignores SIGTERM", "trap '' TERM; echo > \"$HOME/mark\"; /usr/bin/sleep 3600", SIGKILL, ""},
      // The worker answers and exits 0, but a child of its own keeps the output open.
      {"child in its group holds the output",
       "/usr/bin/sleep 3600 & echo answer; echo > \"$HOME/mark\"", SIGTERM, "answer\n"},
      {"child that left its group holds the output",
       "/usr/bin/setsid " + holder + " & echo answer; echo > \"$HOME/mark\"", SIGTERM, "answer\n"},
  };
  timeout = kTimeout;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(temp.path() / "mark");
    fs::remove(release);
    const auto started = SteadyClock::now();
    const auto outcome = run(script("worker.sh", c.body));
    const auto elapsed = SteadyClock::now() - started;
    writeFile(release, "");
    ASSERT_EQ(outcome.kind, Kind::finished);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_GE(elapsed, kTimeout);
    if (fs::exists(temp.path() / "mark")) {
      EXPECT_EQ(outcome.status, c.status);
      EXPECT_EQ(outcome.output, c.output);
    } else {
      EXPECT_EQ(outcome.status, SIGTERM);
    }
    if (outcome.status == SIGKILL) {
      EXPECT_GE(elapsed, kTimeout + kGrace);
    }
  }
}

TEST_F(WorkerProcessTest, ARequestTheWorkerLeftUnreadIsItsOwnFailureElseAWriteError) {
  // The worker never reads, and the request is larger than a pipe holds: the write fails
  // whatever the timing. A worker that ended with a status of its own is reported by it, as it
  // would be had it gone after the request went in; one that still runs or ended with 0 is the
  // write error, without a SIGPIPE in this process.
  struct Case {
    const char* name;
    const char* body;
    Kind kind;
    int status;
  };
  const std::vector<Case> cases = {
      {"exits 7", "exit 7", Kind::finished, 7},
      {"ended by a signal", "kill -USR1 $$", Kind::finished, SIGUSR1},
      {"exits 0", "exit 0", Kind::failed, 0},
      {"closes its input and runs on", "exec 0<&-; exec /usr/bin/sleep 30", Kind::failed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = run(script("worker.sh", c.body), std::string(1 << 20, 'x'));
    ASSERT_EQ(outcome.kind, c.kind);
    EXPECT_FALSE(outcome.timedOut);
    if (c.kind == Kind::finished) {
      EXPECT_EQ(outcome.status, c.status);
    } else {
      EXPECT_TRUE(outcome.error == std::errc::broken_pipe) << outcome.error.message();
    }
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  }
}

TEST_F(WorkerProcessTest, AStopFromAnotherThreadEndsTheRunWithinAGraceEvenIfSigtermIsIgnored) {
  // The stop comes once the worker ignores SIGTERM; it would sleep past the test runner's
  // time-out, so only the SIGKILL a grace after the stop can have ended the run.
  std::stop_source stop;
  std::thread canceller([&] {
    awaitFile(temp.path() / "ignoring");
    stop.request_stop();
  });
  const auto outcome =
      run(script("worker.sh", "trap '' TERM; echo > \"$HOME/ignoring\"; /usr/bin/sleep 3600"), "",
          stop.get_token());
  canceller.join();
  EXPECT_EQ(outcome.kind, Kind::stopped);  // and reaped: TearDown checks

  // A stop requested before the run starts nothing.
  const auto never = run(script("never.sh", "touch '" + (temp.path() / "ran").string() + "'"), "",
                         stop.get_token());
  EXPECT_EQ(never.kind, Kind::stopped);
  EXPECT_FALSE(fs::exists(temp.path() / "ran"));
}

TEST_F(WorkerProcessTest, LaunchReportsWhyAProgramCannotBeStarted) {
  struct Case {
    const char* name;
    fs::path executable;
    std::errc error;
  };
  const fs::path garbage = temp.path() / "garbage";
  writeFile(garbage, std::string("\x01\x02\x03 not a program", 18));
  fs::permissions(garbage, fs::perms::owner_all);
  const std::vector<Case> cases = {
      {"relative path", "worker.sh", std::errc::no_such_file_or_directory},
      {"absent", temp.path() / "absent", std::errc::no_such_file_or_directory},
      {"not a program", garbage, std::errc::executable_format_error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ran = WorkerProcess::run(options(c.executable), "");
    ASSERT_FALSE(ran.ok());
    EXPECT_TRUE(ran.error() == c.error) << ran.error().message();
  }
}

}  // namespace
}  // namespace zorvan::auditcore
