#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/StreamingProcess.h"
#include "base/testing/ProcessChecks.h"

namespace zorvan::base {
namespace {

using zorvan::testing::reaped;
using zorvan::testing::secondsSince;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::unique_ptr<StreamingProcess> startShell(const std::string& script,
                                             milliseconds grace = milliseconds(300)) {
  LaunchOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", script};
  options.environment = {"PATH=/usr/bin:/bin"};
  auto started = StreamingProcess::start(options, grace);
  EXPECT_TRUE(started.ok()) << started.error().message();
  return started.ok() ? std::move(*started) : nullptr;
}

// Reads until the output holds `wanted` or reading stops for another reason.
StreamingProcess::Read readUntil(StreamingProcess& process, std::string& output,
                                 const std::string& wanted) {
  for (;;) {
    const auto read = process.read(output);
    if (read != StreamingProcess::Read::data || output.find(wanted) != std::string::npos) {
      return read;
    }
  }
}

TEST(StreamingProcess, ReadsOutputAsItComesAndReportsHowTheChildEnded) {
  struct Case {
    std::string script;
    ExitStatus exit;
  };
  const std::vector<Case> cases = {
      {"echo one; sleep 0.1; echo two; exit 3", {false, 3}},
      {"echo one; sleep 0.1; echo two; kill -TERM $$", {true, SIGTERM}},
  };
  for (const Case& c : cases) {
    auto process = startShell(c.script);
    ASSERT_NE(process, nullptr);
    std::string output;
    // The first line comes before the child has ended.
    EXPECT_EQ(readUntil(*process, output, "one\n"), StreamingProcess::Read::data);
    EXPECT_EQ(output, "one\n");
    EXPECT_EQ(readUntil(*process, output, "never"), StreamingProcess::Read::endOfOutput);
    EXPECT_EQ(output, "one\ntwo\n");
    EXPECT_EQ(process->read(output), StreamingProcess::Read::endOfOutput);
    const auto exit = process->waitForExit(Clock::time_point::max());
    ASSERT_TRUE(exit) << c.script;
    EXPECT_EQ(*exit, c.exit) << c.script;
    EXPECT_TRUE(reaped(process->pid()));
  }
}

TEST(StreamingProcess, StopNeverBlocksAndEndsAChildThatIgnoresSigterm) {
  // The child ignores SIGTERM and the grace is an hour: a stop() that waited for the child's end
  // would outlast the test runner's time-out.
  auto process =
      startShell("trap '' TERM; echo ready; while :; do sleep 0.05; done", std::chrono::hours(1));
  ASSERT_NE(process, nullptr);
  std::string output;
  ASSERT_EQ(readUntil(*process, output, "ready\n"), StreamingProcess::Read::data);

  // The reader is (most likely) blocked in read(); stop() from another thread wakes it.
  StreamingProcess::Read seen = StreamingProcess::Read::data;
  std::thread reader([&] { seen = readUntil(*process, output, "never"); });
  std::this_thread::sleep_for(milliseconds(100));
  process->stop();
  reader.join();
  EXPECT_EQ(seen, StreamingProcess::Read::stopped);
  EXPECT_EQ(process->read(output), StreamingProcess::Read::stopped);
  EXPECT_EQ(::kill(process->pid(), 0), 0);  // SIGTERM was ignored; SIGKILL is a grace away
  ::kill(process->pid(), SIGKILL);
  ASSERT_TRUE(process->waitForExit(Clock::time_point::max()));
  EXPECT_TRUE(reaped(process->pid()));

  // SIGTERM is ignored, so SIGKILL comes after the grace.
  process = startShell("trap '' TERM; echo ready; while :; do sleep 0.05; done", milliseconds(400));
  ASSERT_NE(process, nullptr);
  output.clear();
  ASSERT_EQ(readUntil(*process, output, "ready\n"), StreamingProcess::Read::data);
  const auto stopping = Clock::now();
  process->stop();
  const auto exit = process->waitForExit(Clock::time_point::max());
  EXPECT_GE(secondsSince(stopping), 0.4);
  ASSERT_TRUE(exit);
  EXPECT_EQ(*exit, (ExitStatus{true, SIGKILL}));
  EXPECT_TRUE(reaped(process->pid()));
  process->stop();  // again: nothing to signal, nothing happens
}

TEST(StreamingProcess, ADescendantHoldingTheOutputKeepsReadingUntilStop) {
  // The child ends; the background sleeper (its own session: no group signal reaches it) keeps
  // the pipe open, so the output has no end.
  auto process = startShell("setsid sleep 30 & echo $!; exit 4");
  ASSERT_NE(process, nullptr);
  std::string output;
  ASSERT_EQ(readUntil(*process, output, "\n"), StreamingProcess::Read::data);
  const pid_t sleeper = std::stoi(output);
  const auto exit = process->waitForExit(Clock::time_point::max());
  ASSERT_TRUE(exit);
  EXPECT_EQ(*exit, (ExitStatus{false, 4}));

  // Most likely the reader is blocked when the stop comes; either way it reads no end.
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(200));
    process->stop();
  });
  EXPECT_EQ(readUntil(*process, output, "never"), StreamingProcess::Read::stopped);
  stopper.join();
  ::kill(sleeper, SIGKILL);
}

TEST(StreamingProcess, DestroyingAnUnstoppedProcessEndsItWithoutWaiting) {
  // With a grace of an hour, a destructor that waited for the child would outlast the test
  // runner's time-out; the child, which ignores SIGTERM, still runs when it returns.
  auto process =
      startShell("trap '' TERM; echo ready; while :; do sleep 0.05; done", std::chrono::hours(1));
  ASSERT_NE(process, nullptr);
  std::string output;
  ASSERT_EQ(readUntil(*process, output, "ready\n"), StreamingProcess::Read::data);
  const pid_t pid = process->pid();
  process.reset();
  EXPECT_EQ(::kill(pid, 0), 0);
  // The ending thread reaps it once it has ended.
  ::kill(pid, SIGKILL);
  while (!reaped(pid)) std::this_thread::sleep_for(milliseconds(20));
}

TEST(StreamingProcess, RefusesAChildWithoutAnOutputPipe) {
  LaunchOptions options;
  options.program = "/bin/true";
  options.output = StreamTarget::null;
  EXPECT_EQ(StreamingProcess::start(options, milliseconds(100)).error(),
            std::errc::invalid_argument);
  options.output = StreamTarget::pipe;
  options.program = "true";
  EXPECT_EQ(StreamingProcess::start(options, milliseconds(100)).error(),
            std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace zorvan::base
