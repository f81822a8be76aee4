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
    const auto exit = process->waitForExit(Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(exit) << c.script;
    EXPECT_EQ(*exit, c.exit) << c.script;
    EXPECT_TRUE(reaped(process->pid()));
  }
}

TEST(StreamingProcess, StopNeverBlocksAndEndsAChildThatIgnoresSigterm) {
  auto process =
      startShell("trap '' TERM; echo ready; while :; do sleep 0.05; done", milliseconds(400));
  ASSERT_NE(process, nullptr);
  std::string output;
  ASSERT_EQ(readUntil(*process, output, "ready\n"), StreamingProcess::Read::data);

  // The reader is blocked in read(); stop() from another thread wakes it.
  StreamingProcess::Read seen = StreamingProcess::Read::data;
  std::thread reader([&] { seen = readUntil(*process, output, "never"); });
  std::this_thread::sleep_for(milliseconds(100));
  const auto stopping = Clock::now();
  process->stop();
  EXPECT_LT(secondsSince(stopping), 0.05);
  reader.join();
  EXPECT_EQ(seen, StreamingProcess::Read::stopped);
  EXPECT_EQ(process->read(output), StreamingProcess::Read::stopped);

  // SIGTERM is ignored, so SIGKILL comes after the grace.
  const auto exit = process->waitForExit(Clock::now() + std::chrono::seconds(5));
  EXPECT_GE(secondsSince(stopping), 0.35);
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
  const auto exit = process->waitForExit(Clock::now() + std::chrono::seconds(5));
  ASSERT_TRUE(exit);
  EXPECT_EQ(*exit, (ExitStatus{false, 4}));

  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(200));
    process->stop();
  });
  const auto start = Clock::now();
  EXPECT_EQ(readUntil(*process, output, "never"), StreamingProcess::Read::stopped);
  EXPECT_GE(secondsSince(start), 0.15);
  stopper.join();
  ::kill(sleeper, SIGKILL);
}

TEST(StreamingProcess, DestroyingAnUnstoppedProcessEndsItWithoutWaiting) {
  auto process =
      startShell("trap '' TERM; echo ready; while :; do sleep 0.05; done", milliseconds(200));
  ASSERT_NE(process, nullptr);
  std::string output;
  ASSERT_EQ(readUntil(*process, output, "ready\n"), StreamingProcess::Read::data);
  const pid_t pid = process->pid();
  const auto start = Clock::now();
  process.reset();
  EXPECT_LT(secondsSince(start), 0.05);
  // The ending thread kills and reaps it after the grace.
  const auto giveUp = Clock::now() + std::chrono::seconds(5);
  while (!reaped(pid) && Clock::now() < giveUp) std::this_thread::sleep_for(milliseconds(20));
  EXPECT_TRUE(reaped(pid));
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
