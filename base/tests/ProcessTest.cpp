#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Process.h"
#include "base/testing/ProcessChecks.h"
#include "base/testing/TempFolder.h"

namespace zorvan::base {
namespace {

using zorvan::testing::reaped;
using zorvan::testing::secondsSince;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

RunOptions shell(const std::string& script) {
  RunOptions options;
  options.launch.program = "/bin/sh";
  options.launch.arguments = {"-c", script};
  options.launch.environment = {"PATH=/usr/bin:/bin"};
  options.launch.output = StreamTarget::pipe;
  options.launch.errors = StreamTarget::pipe;
  options.deadline = Clock::now() + std::chrono::seconds(20);
  return options;
}

ProcessRun run(const RunOptions& options, std::stop_token stop = {}) {
  auto result = runProcess(options, stop);
  EXPECT_TRUE(result.ok()) << result.error().message();
  return result.ok() ? std::move(*result) : ProcessRun{};
}

TEST(RunProcess, ReportsOutputAndHowTheChildEnded) {
  struct Case {
    std::string script;
    std::string output;
    std::string errors;
    ExitStatus exit;
  };
  const std::vector<Case> cases = {
      {"echo out; echo err >&2", "out\n", "err\n", {false, 0}},
      {"printf x; exit 3", "x", "", {false, 3}},
      {"kill -TERM $$", "", "", {true, SIGTERM}},
      {"kill -KILL $$", "", "", {true, SIGKILL}},
  };
  for (const Case& c : cases) {
    const ProcessRun result = run(shell(c.script));
    EXPECT_FALSE(result.timedOut || result.stopped || result.streamsHeld) << c.script;
    EXPECT_FALSE(result.error) << c.script << " " << result.error.message();
    ASSERT_TRUE(result.exit) << c.script;
    EXPECT_EQ(*result.exit, c.exit) << c.script << ": " << result.exit->code;
    EXPECT_EQ(result.output, c.output) << c.script;
    EXPECT_EQ(result.errors, c.errors) << c.script;
    EXPECT_TRUE(result.usage) << c.script;
  }
}

TEST(RunProcess, ChildStartsWithDefaultSignalsAndOnlyItsStandardStreams) {
  // Ignored here, default there: a shell cannot undo a signal that was ignored when it started.
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  const int stray = ::dup(STDOUT_FILENO);  // not close-on-exec
  const ProcessRun result =
      run(shell("for f in /proc/$$/fd/*; do printf '%s ' ${f##*/}; done; kill -PIPE $$; exit 0"));
  ::close(stray);
  ::signal(SIGPIPE, previous);
  // 3 is the shell's own handle on the folder it lists; the stray descriptor is not there.
  EXPECT_EQ(result.output, "0 1 2 3 ");
  ASSERT_TRUE(result.exit);
  EXPECT_EQ(*result.exit, (ExitStatus{true, SIGPIPE}));
}

TEST(RunProcess, StartsOnlyAbsolutePathsWithExactlyTheGivenArgumentsAndEnvironment) {
  RunOptions options = shell("");
  options.launch.program = "/usr/bin/env";
  options.launch.arguments = {};
  options.launch.environment = {"B=2", "A=1 and spaces"};
  ProcessRun result = run(options);
  EXPECT_EQ(result.output, "B=2\nA=1 and spaces\n");

  options.launch.program = "/bin/sh";
  options.launch.arguments = {"-c", "printf '%s|' \"$0\" \"$@\"", "first", "$HOME", "*"};
  result = run(options);
  EXPECT_EQ(result.output, "first|$HOME|*|");
  // Standard input is the null device unless it is a pipe.
  options.launch.arguments = {"-c", "wc -c"};
  EXPECT_EQ(run(options).output, "0\n");

  struct Refused {
    std::string program;
    std::errc error;
  };
  for (const Refused& refused : std::vector<Refused>{
           {"sh", std::errc::no_such_file_or_directory},
           {"", std::errc::no_such_file_or_directory},
           {"/nonexistent/tool", std::errc::no_such_file_or_directory},
           {"/etc/passwd", std::errc::permission_denied},
           {"/proc", std::errc::permission_denied},
       }) {
    options.launch.program = refused.program;
    const auto started = runProcess(options);
    ASSERT_FALSE(started.ok()) << refused.program;
    EXPECT_EQ(started.error(), refused.error) << refused.program;
  }
}

TEST(RunProcess, FeedsLargeInputWhileDrainingLargeOutput) {
  // Neither side may wait on a full pipe: 4 MiB goes through cat both ways.
  RunOptions options = shell("cat; echo done >&2");
  options.launch.input = StreamTarget::pipe;
  options.input.assign(4 << 20, 'z');
  const ProcessRun result = run(options);
  EXPECT_EQ(result.output.size(), options.input.size());
  EXPECT_EQ(result.errors, "done\n");
  EXPECT_TRUE(result.exit && result.exit->exited(0));
}

TEST(RunProcess, AnInputTheChildDidNotTakeIsAWriteErrorBesideHowTheChildEnded) {
  // None of these reads its input, and the input is larger than a pipe holds, so every write
  // ends on EPIPE (never as a SIGPIPE, which would end the test program). The caller tells a
  // child that ended on its own from one that the run ended.
  struct Case {
    std::string script;
    ExitStatus exit;
    bool endedByTheRun;
  };
  const std::vector<Case> cases = {
      {"exit 0", {false, 0}, false},
      {"exit 3", {false, 3}, false},
      {"kill -USR1 $$", {true, SIGUSR1}, false},
      {"exec 0<&-; exec sleep 30", {true, SIGTERM}, true},
  };
  for (const Case& c : cases) {
    RunOptions options = shell(c.script);
    options.launch.input = StreamTarget::pipe;
    options.input.assign(1 << 20, 'z');
    options.grace = milliseconds(5000);
    const ProcessRun result = run(options);
    EXPECT_EQ(result.error, std::errc::broken_pipe) << c.script;
    EXPECT_TRUE(result.inputFailed) << c.script;
    EXPECT_FALSE(result.timedOut) << c.script;
    ASSERT_TRUE(result.exit) << c.script;
    EXPECT_EQ(*result.exit, c.exit) << c.script << ": " << result.exit->code;
    EXPECT_EQ(result.exit->signalled && result.exit->code == result.terminatedBy, c.endedByTheRun)
        << c.script;
  }
}

TEST(RunProcess, AStreamPastItsCapIsClosedOrEndsTheRun) {
  RunOptions options = shell("printf 12345; printf abc >&2; exec head -c 100000 /dev/zero");
  options.outputCap = 5;
  options.errorsCap = 3;
  ProcessRun result = run(options);
  EXPECT_TRUE(result.outputOverCap);
  EXPECT_FALSE(result.errorsOverCap);
  EXPECT_EQ(result.errors, "abc");
  EXPECT_LE(result.output.size(), 5u);
  // The pipe was closed: the writer ended on a broken pipe, and the run waited for it.
  ASSERT_TRUE(result.exit);
  EXPECT_FALSE(result.timedOut);

  // With stopAtCap a child that would write forever (and ignores SIGTERM) is ended.
  options = shell("trap '' TERM; exec cat /dev/zero");
  options.outputCap = 1 << 20;
  options.stopAtCap = true;
  options.grace = milliseconds(200);
  result = run(options);
  EXPECT_TRUE(result.outputOverCap);
  EXPECT_LE(result.output.size(), options.outputCap);
}

TEST(RunProcess, WatchdogEndsChildrenThatIgnoreSigtermAndReapsThem) {
  // The deadline is 300 ms away. With a grace, SIGTERM comes first and SIGKILL a grace later;
  // without one, SIGKILL comes at the deadline. The shell ignores SIGTERM once it has set its
  // trap, and says so; on a loaded machine the watchdog may come first, and SIGTERM then ends it.
  for (const milliseconds grace : {milliseconds(0), milliseconds(400)}) {
    RunOptions options = shell("trap '' TERM; echo ignoring; while :; do sleep 0.05; done");
    const auto start = Clock::now();
    options.deadline = start + milliseconds(300);
    options.grace = grace;
    const ProcessRun result = run(options);
    const double took = secondsSince(start);
    EXPECT_TRUE(result.timedOut) << grace.count();
    EXPECT_GE(took, 0.3) << grace.count();
    ASSERT_TRUE(result.exit) << grace.count();
    ASSERT_TRUE(result.exit->signalled) << grace.count();
    if (grace.count() == 0 || result.output == "ignoring\n") {
      EXPECT_EQ(result.exit->code, SIGKILL) << grace.count() << " " << result.output;
    } else {
      EXPECT_TRUE(result.exit->code == SIGTERM || result.exit->code == SIGKILL)
          << result.exit->code;
    }
    if (grace.count() > 0 && result.exit->code == SIGKILL) {
      EXPECT_GE(took, 0.7);
    }
  }

  // A child that obeys SIGTERM ends by it, long before the grace would end it with SIGKILL.
  RunOptions options = shell("sleep 3600");
  options.deadline = Clock::now() + milliseconds(100);
  options.grace = std::chrono::hours(1);
  const ProcessRun result = run(options);
  ASSERT_TRUE(result.exit);
  EXPECT_EQ(*result.exit, (ExitStatus{true, SIGTERM}));
}

TEST(RunProcess, NeverWaitsLongOnAPipeThatADescendantHolds) {
  // The child ends at once; what it started in the background keeps both pipes open until the
  // test releases it (or its folder goes), so a run that waited for it would outlast the test
  // runner's time-out.
  zorvan::testing::TempFolder temp;
  const std::string release = (temp / "release").string();
  const std::string holder = "sh -c 'while [ ! -e " + release + " ] && [ -d " +
                             temp.path().string() + " ]; do sleep 0.05; done'";
  struct Case {
    std::string starter;  // how the holder is started
    std::optional<milliseconds> drainGrace;
    milliseconds deadline;
    bool streamsHeld;
    bool timedOut;
  };
  const std::vector<Case> cases = {
      // In the child's group: the drain grace ends the run, and the group is killed.
      {"", milliseconds(300), std::chrono::hours(1), true, false},
      // Outside it (a new session): the watchdog is all that bounds the wait.
      {"setsid ", std::nullopt, milliseconds(500), false, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(release);
    RunOptions options = shell(c.starter + holder + " & echo gone");
    options.deadline = Clock::now() + c.deadline;
    options.grace = milliseconds(200);
    options.drainGrace = c.drainGrace;
    const ProcessRun result = run(options);
    zorvan::testing::writeFile(release, "");
    EXPECT_EQ(result.streamsHeld, c.streamsHeld) << c.starter;
    EXPECT_EQ(result.timedOut, c.timedOut) << c.starter;
    ASSERT_TRUE(result.exit) << c.starter;
    if (result.exit->exited(0)) {
      EXPECT_EQ(result.output, "gone\n") << c.starter;
    } else {
      // On a loaded machine the watchdog may come before the shell has even written.
      EXPECT_TRUE(c.timedOut) << c.starter;
      EXPECT_EQ(*result.exit, (ExitStatus{true, SIGTERM})) << c.starter;
    }
  }
}

TEST(RunProcess, AStopFromAnotherThreadEndsTheRunAndTheChild) {
  // The child ignores SIGTERM and never ends by itself: only the SIGKILL a grace after the stop
  // ends it, and a run that waited for anything else would outlast the test runner's time-out.
  // It names itself in a file (a stop ends the run without reading what is left in the pipe).
  zorvan::testing::TempFolder temp;
  const std::string ready = (temp / "ready").string();
  std::stop_source stop;
  RunOptions options = shell("trap '' TERM; echo $$ > " + ready + ".new; mv " + ready + ".new " +
                             ready + "; while :; do sleep 0.05; done");
  options.grace = milliseconds(300);
  std::thread stopper([&] {
    zorvan::testing::awaitFile(ready);
    stop.request_stop();
  });
  const ProcessRun result = run(options, stop.get_token());
  stopper.join();
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.timedOut);
  const pid_t pid = std::stoi(zorvan::testing::readFile(ready));
  EXPECT_TRUE(reaped(pid));
  EXPECT_NE(::kill(pid, 0), 0);

  // Stopped before it starts: nothing runs.
  const ProcessRun never = run(shell("echo ran"), stop.get_token());
  EXPECT_TRUE(never.stopped);
  EXPECT_EQ(never.output, "");
  EXPECT_FALSE(never.exit);
}

}  // namespace
}  // namespace zorvan::base
