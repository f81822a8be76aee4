#include "worker/coreworker/audit/model/command.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "worker/tests/fake_runner.h"

namespace zorvan::worker {
namespace {

using Counters = std::map<std::string, std::int64_t>;

const Deadline kNoDeadline{};

struct Fixture {
  FakeRunner runner;
  Host host;
  Fixture() { host.runner = &runner; }
};

TEST(Cmd, OkRunIsReadAndReturnsItsOutput) {
  Fixture f;
  f.runner.on("/usr/bin/profiles", {"status", "-type", "enrollment"},
              FakeRunner::ok("Enrolled via DEP: Yes\n"));
  Probe probe;
  probe.status = Status::partial;
  const auto out =
      cmd(probe, f.host, kNoDeadline, "/usr/bin/profiles", {"status", "-type", "enrollment"});
  EXPECT_EQ(out, "Enrolled via DEP: Yes\n");
  EXPECT_EQ(probe.status, Status::ok);  // the run's status replaces the record's
  EXPECT_EQ(probe.exit, 0);
  EXPECT_EQ(probe.bytes, 22);
  EXPECT_EQ(probe.read, 1);
  EXPECT_EQ(probe.errors, 0);
  EXPECT_TRUE(probe.counters.empty());

  const auto calls = f.runner.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].limit, std::chrono::seconds(8));
}

TEST(Cmd, FailedRunCountsItsStatusWord) {
  const std::vector<std::pair<RunResult, const char*>> cases = {
      {FakeRunner::failed(Status::timeout, -1), "cmd_timeout"},
      {FakeRunner::failed(Status::limit, 0), "cmd_limit"},
      {FakeRunner::failed(Status::missing, -1), "cmd_missing"},
      {FakeRunner::failed(Status::denied, 1), "cmd_denied"},
      {FakeRunner::failed(Status::error, 70), "cmd_error"},
  };
  for (const auto& [result, counter] : cases) {
    SCOPED_TRACE(counter);
    Fixture f;
    f.runner.on("/usr/bin/tool", {}, result);
    Probe probe;
    EXPECT_EQ(cmd(probe, f.host, kNoDeadline, "/usr/bin/tool", {}), "");
    EXPECT_EQ(probe.status, result.status);
    EXPECT_EQ(probe.exit, result.exitCode);
    EXPECT_EQ(probe.bytes, 0);
    EXPECT_EQ(probe.read, 0);
    EXPECT_EQ(probe.errors, 1);
    EXPECT_EQ(probe.counters, (Counters{{counter, 1}}));
  }
}

TEST(Cmd, LastCommandStatusAndExitStandWhileCountsAddUp) {
  Fixture f;
  f.runner.on("/bin/a", {}, FakeRunner::ok("1234"))
      .on("/bin/b", {}, FakeRunner::failed(Status::error, 3))
      .on("/bin/c", {}, FakeRunner::ok("56"));
  Probe probe;
  cmd(probe, f.host, kNoDeadline, "/bin/a", {});
  cmd(probe, f.host, kNoDeadline, "/bin/b", {});
  EXPECT_EQ(probe.status, Status::error);
  EXPECT_EQ(probe.exit, 3);
  cmd(probe, f.host, kNoDeadline, "/bin/c", {});
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.exit, 0);
  EXPECT_EQ(probe.bytes, 6);
  EXPECT_EQ(probe.read, 2);
  EXPECT_EQ(probe.errors, 1);
  EXPECT_EQ(probe.counters, (Counters{{"cmd_error", 1}}));
}

TEST(Cmd, RealToolThatIsNotInstalledIsMissing) {
  const SpawnRunner runner("");
  Host host;
  host.runner = &runner;
  Probe probe;
  EXPECT_EQ(cmd(probe, host, kNoDeadline, "/usr/bin/fdesetup-absent", {"status"}), "");
  EXPECT_EQ(probe.status, Status::missing);
  EXPECT_EQ(probe.exit, -1);
  EXPECT_EQ(probe.counters, (Counters{{"cmd_missing", 1}}));
}

}  // namespace
}  // namespace zorvan::worker
