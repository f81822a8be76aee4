#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/Process.h"
#include "base/testing/ProcessChecks.h"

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

  // With stopAtCap a child that would write forever is ended at once.
  options = shell("trap '' TERM; exec cat /dev/zero");
  options.outputCap = 1 << 20;
  options.stopAtCap = true;
  options.grace = milliseconds(200);
  const auto start = Clock::now();
  result = run(options);
  EXPECT_TRUE(result.outputOverCap);
  EXPECT_LE(result.output.size(), options.outputCap);
  EXPECT_LT(secondsSince(start), 3.0);
}

TEST(RunProcess, WatchdogEndsChildrenThatIgnoreSigtermAndReapsThem) {
  struct Case {
    milliseconds grace;
    double atLeast;  // seconds
    double atMost;
    ExitStatus exit;
  };
  // The deadline is 300 ms away. With a grace, SIGTERM comes first (ignored here) and SIGKILL a
  // grace later; without one, SIGKILL comes at the deadline.
  const std::vector<Case> cases = {
      {milliseconds(0), 0.25, 1.5, {true, SIGKILL}},
      {milliseconds(400), 0.65, 2.5, {true, SIGKILL}},
  };
  for (const Case& c : cases) {
    RunOptions options = shell("trap '' TERM; echo started; while :; do sleep 0.05; done");
    options.deadline = Clock::now() + milliseconds(300);
    options.grace = c.grace;
    const auto start = Clock::now();
    const ProcessRun result = run(options);
    const double took = secondsSince(start);
    EXPECT_TRUE(result.timedOut);
    EXPECT_GE(took, c.atLeast);
    EXPECT_LE(took, c.atMost);
    EXPECT_EQ(result.output, "started\n");
    ASSERT_TRUE(result.exit) << c.grace.count();
    EXPECT_EQ(*result.exit, c.exit);
  }

  // A child that obeys SIGTERM ends by it, within the grace.
  RunOptions options = shell("sleep 30");
  options.deadline = Clock::now() + milliseconds(100);
  options.grace = milliseconds(5000);
  const auto start = Clock::now();
  const ProcessRun result = run(options);
  EXPECT_LT(secondsSince(start), 2.0);
  ASSERT_TRUE(result.exit);
  EXPECT_EQ(*result.exit, (ExitStatus{true, SIGTERM}));
}

TEST(RunProcess, NeverWaitsLongOnAPipeThatADescendantHolds) {
  // The child ends at once; what it started in the background keeps both pipes open.
  struct Case {
    std::string script;
    std::optional<milliseconds> drainGrace;
    milliseconds grace;
    bool streamsHeld;
    bool timedOut;
    double atMost;
  };
  const std::vector<Case> cases = {
      // In the child's group: the drain grace ends the run and the group is killed.
      {"sleep 30 & echo gone", milliseconds(300), milliseconds(0), true, false, 2.0},
      // Outside it (a new session): the watchdog is all that bounds the wait.
      {"setsid sleep 30 & echo gone", std::nullopt, milliseconds(200), false, true, 3.0},
  };
  for (const Case& c : cases) {
    RunOptions options = shell(c.script);
    options.deadline = Clock::now() + milliseconds(500);
    options.grace = c.grace;
    options.drainGrace = c.drainGrace;
    const auto start = Clock::now();
    const ProcessRun result = run(options);
    EXPECT_LE(secondsSince(start), c.atMost) << c.script;
    EXPECT_EQ(result.streamsHeld, c.streamsHeld) << c.script;
    EXPECT_EQ(result.timedOut, c.timedOut) << c.script;
    EXPECT_EQ(result.output, "gone\n") << c.script;
    ASSERT_TRUE(result.exit) << c.script;
    EXPECT_TRUE(result.exit->exited(0)) << c.script;
  }
}

TEST(RunProcess, AStopFromAnotherThreadEndsTheRunAndTheChild) {
  std::stop_source stop;
  RunOptions options = shell("trap '' TERM; echo $$; while :; do sleep 0.05; done");
  options.grace = milliseconds(300);
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(200));
    stop.request_stop();
  });
  const auto start = Clock::now();
  const ProcessRun result = run(options, stop.get_token());
  stopper.join();
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.timedOut);
  EXPECT_LT(secondsSince(start), 0.2 + 0.3 + 1.0);
  const pid_t pid = std::stoi(result.output);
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
