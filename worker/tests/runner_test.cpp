#include "worker/coreworker/audit/model/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A limit that a run which is not about limits never meets, however loaded the machine. What a
// run must not wait for (a sleeper, a holder of the output) lasts as long, so a runner that
// waited would meet the test runner's time-out instead of passing by luck.
constexpr auto kNoLimit = std::chrono::hours(1);

const Deadline kNoDeadline{};

struct Timed {
  RunResult result;
  Clock::duration took;
};

Timed timedRun(const SpawnRunner& runner, const Deadline& deadline, Clock::duration limit,
               const std::string& program, const std::vector<std::string>& args = {}) {
  const auto start = Clock::now();
  RunResult r = runner.run(deadline, limit, program, args);
  return Timed{std::move(r), Clock::now() - start};
}

// Dead or a zombie (one that nobody above us reaps in a container still counts as ended).
bool processEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

void awaitEnd(pid_t pid) {
  while (!processEnded(pid)) std::this_thread::sleep_for(milliseconds(20));
}

pid_t readPid(const std::string& file) {
  std::ifstream in(file);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// A background holder of the output that ends once `folder` is gone (the test's end).
std::string holderUntilGone(const TempDir& folder) {
  return "sh -c 'while [ -d " + folder.path() + " ]; do sleep 0.05; done'";
}

struct StatusCase {
  const char* name;
  const char* body;
  Status status;
  int exitCode;
  const char* out;  // only an "ok" run returns output
};

TEST(SpawnRunner, StatusFollowsExitCodeAndText) {
  const std::vector<StatusCase> cases = {
      {"success", "echo hello; echo note >&2", Status::ok, 0, "hello\n"},
      {"success whatever it says", "echo 'Permission denied' >&2; exit 0", Status::ok, 0, ""},
      {"not permitted on stderr", "echo 'Operation not permitted' >&2; exit 1", Status::denied, 1,
       ""},
      {"root on stdout", "echo 'This tool must be run as root'; exit 1", Status::denied, 1, ""},
      {"mixed case", "echo 'Unable To Open Database File' >&2; exit 2", Status::denied, 2, ""},
      {"not authorized", "echo 'Client is not AUTHORIZED'; exit 70", Status::denied, 70, ""},
      {"other text", "echo 'no such profile' >&2; exit 3", Status::error, 3, ""},
      {"silent failure", "exit 1", Status::error, 1, ""},
      {"killed by a signal", "echo partial; kill -9 $$", Status::error, -1, ""},
  };
  TempDir dir;
  const SpawnRunner runner("/home/tester");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = runner.run(kNoDeadline, kNoLimit, dir.script("tool", c.body), {});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    if (r.status != Status::ok) {
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(SpawnRunner, ProgramThatCannotStart) {
  TempDir dir;
  const std::string plain = dir.write("plain", "#!/bin/sh\necho hi\n", 0644);
  const std::string orphan = dir.write("orphan", "#!/nonexistent/interpreter\n", 0755);
  struct Case {
    std::string program;
    Status status;
  };
  const std::vector<Case> cases = {
      {dir / "absent", Status::missing},
      {"true", Status::missing},      // never looked up in PATH
      {"bin/true", Status::missing},  // nor resolved against the current folder
      {"", Status::missing},
      {orphan, Status::missing},  // the interpreter is what does not exist
      {plain, Status::error},     // there, but not executable
      {dir.path(), Status::error},
  };
  const SpawnRunner runner("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const auto r = runner.run(kNoDeadline, kNoLimit, c.program, {});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.out, "");
  }
}

TEST(SpawnRunner, GivesExactlyTheFourEnvironmentEntries) {
  const SpawnRunner runner("/Users/tester");
  const auto r = runner.run(kNoDeadline, kNoLimit, "/usr/bin/env", {});
  ASSERT_EQ(r.status, Status::ok);
  EXPECT_EQ(r.out, "LC_ALL=C\nLANG=C\nPATH=/usr/bin:/bin:/usr/sbin:/sbin\nHOME=/Users/tester\n");
}

TEST(SpawnRunner, PassesArgumentsVerbatimWithoutAShell) {
  const SpawnRunner runner("/root");
  const auto r =
      runner.run(kNoDeadline, kNoLimit, "/usr/bin/printf", {"%s|", "a b", "$HOME", "*", ";"});
  ASSERT_EQ(r.status, Status::ok);
  EXPECT_EQ(r.out, "a b|$HOME|*|;|");
}

TEST(SpawnRunner, StandardInputIsEmpty) {
  const SpawnRunner runner("");
  const auto r = runner.run(kNoDeadline, kNoLimit, "/bin/cat", {});
  EXPECT_EQ(r.status, Status::ok);
  EXPECT_EQ(r.out, "");
}

TEST(SpawnRunner, ChildInheritsNoOtherDescriptors) {
  // A descriptor opened without close-on-exec, as other code in the worker might.
  const int plain = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(plain, 0);
  const int high = ::fcntl(plain, F_DUPFD, 57);
  ::close(plain);
  ASSERT_GE(high, 57);

  const SpawnRunner runner("");
  const auto r = runner.run(kNoDeadline, kNoLimit, "/bin/ls", {"/proc/self/fd"});
  ::close(high);
  ASSERT_EQ(r.status, Status::ok);
  std::istringstream listing(r.out);
  std::vector<int> fds;
  for (int fd; listing >> fd;) fds.push_back(fd);
  // 0..2 and the one ls opened to list the folder.
  EXPECT_LE(fds.size(), 4u) << r.out;
  for (int fd : fds) EXPECT_LE(fd, 3) << r.out;
}

std::uint64_t hexField(const std::string& text, const std::string& key) {
  const auto at = text.find(key + ":\t");
  if (at == std::string::npos) return ~0ull;
  return std::strtoull(text.c_str() + at + key.size() + 2, nullptr, 16);
}

TEST(SpawnRunner, ChildStartsWithDefaultSigpipeAndNoBlockedSignals) {
  // The worker ignores SIGPIPE; its children must not inherit that, nor a thread's signal mask.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  sigset_t block;
  sigset_t oldMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &block, &oldMask);

  const SpawnRunner runner("");
  const auto r = runner.run(kNoDeadline, kNoLimit, "/bin/grep", {"^Sig", "/proc/self/status"});

  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_EQ(r.status, Status::ok);
  EXPECT_EQ(hexField(r.out, "SigIgn") & (1ull << (SIGPIPE - 1)), 0u) << r.out;
  EXPECT_EQ(hexField(r.out, "SigBlk"), 0u) << r.out;
}

struct CapCase {
  const char* name;
  const char* body;
  Status status;
  std::size_t outSize;
};

TEST(SpawnRunner, OutputPastSixteenMebibytesIsALimitEvenOnSuccess) {
  const std::vector<CapCase> cases = {
      {"exactly the cap", "head -c 16777216 /dev/zero", Status::ok, 16777216},
      {"stdout past the cap", "head -c 17000000 /dev/zero; exit 0", Status::limit, 0},
      {"stderr past the cap", "head -c 17000000 /dev/zero >&2; exit 0", Status::limit, 0},
      // Told to ignore the broken pipe, the writer still cannot pass the cap.
      {"writer ignores SIGPIPE", "trap '' PIPE; head -c 17000000 /dev/zero; exit 0", Status::limit,
       0},
  };
  TempDir dir;
  const SpawnRunner runner("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = runner.run(kNoDeadline, kNoLimit, dir.script("big", c.body), {});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.size(), c.outSize);
    EXPECT_EQ(r.err, "");
  }
}

struct TimeoutCase {
  const char* name;
  const char* body;
  Clock::duration limit;
  Clock::duration deadline;
};

TEST(SpawnRunner, TimesOutAtTheEarlierOfLimitAndDeadline) {
  const std::vector<TimeoutCase> cases = {
      {"own limit", "sleep 3600", milliseconds(300), kNoLimit},
      {"scan deadline", "sleep 3600", kNoLimit, milliseconds(300)},
      {"ignores SIGTERM", "trap '' TERM; sleep 3600", milliseconds(300), kNoLimit},
      {"printed before", "echo early; echo early >&2; sleep 3600", milliseconds(300), kNoLimit},
      // The program itself succeeds at once, but a descendant keeps its output open past the
      // limit: the run ended after the limit, so it is a time-out, not "ok".
      {"succeeded, limit passed", "sleep 3600 & echo done; exit 0", milliseconds(300), kNoLimit},
  };
  TempDir dir;
  const SpawnRunner runner("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = timedRun(runner, Deadline::in(c.deadline), c.limit, dir.script("slow", c.body));
    EXPECT_EQ(t.result.status, Status::timeout);
    EXPECT_EQ(t.result.out, "");
    EXPECT_EQ(t.result.err, "");
    EXPECT_GE(t.took, milliseconds(250));
  }
}

TEST(SpawnRunner, TimeOutKillsEverythingTheProgramStarted) {
  // The background sleeper names itself once it runs; one that was left running would sleep
  // past the test runner's time-out. On a loaded machine the limit may pass before the spawner
  // has started it at all: then there is nothing left to end.
  TempDir dir;
  const std::string pidFile = dir / "pid";
  const auto program = dir.script(
      "spawner", "sh -c 'echo $$ > \"$0.new\"; mv \"$0.new\" \"$0\"; exec sleep 3600' '" + pidFile +
                     "' & wait");
  const SpawnRunner runner("");
  const auto r = runner.run(kNoDeadline, milliseconds(500), program, {});
  EXPECT_EQ(r.status, Status::timeout);
  EXPECT_EQ(r.exitCode, -1);
  if (std::filesystem::exists(pidFile)) awaitEnd(readPid(pidFile));
}

TEST(SpawnRunner, DeadlineAlreadyPassedStartsNothing) {
  TempDir dir;
  const std::string marker = dir / "ran";
  const auto program = dir.script("tool", "touch '" + marker + "'");
  const SpawnRunner runner("");
  const auto r = runner.run(Deadline{Clock::now() - seconds(1)}, kNoLimit, program, {});
  EXPECT_EQ(r.status, Status::timeout);
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

struct HeldOpenCase {
  const char* name;
  const char* body;
  Status status;
};

TEST(SpawnRunner, DescendantHoldingTheOutputOpenFailsTheRunAfterAboutASecond) {
  const std::vector<HeldOpenCase> cases = {
      {"silent", "sleep 3600 & echo done; exit 0", Status::error},
      {"with a permission message", "echo 'Permission denied' >&2; sleep 3600 & exit 0",
       Status::denied},
      {"only stderr held", "sleep 3600 >/dev/null & exit 0", Status::error},
  };
  TempDir dir;
  const SpawnRunner runner("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = timedRun(runner, kNoDeadline, kNoLimit, dir.script("detach", c.body));
    EXPECT_EQ(t.result.status, c.status);
    EXPECT_EQ(t.result.exitCode, 0);
    EXPECT_EQ(t.result.out, "");
    EXPECT_GE(t.took, milliseconds(900));
  }
}

TEST(SpawnRunner, DescendantThatLetsGoOfTheOutputDoesNotDelayTheRun) {
  TempDir dir;
  // The background process lives until the test's folder goes: a runner that waited for it
  // would meet the test runner's time-out.
  const auto program = dir.script("detach", holderUntilGone(dir) + " >/dev/null 2>&1 & echo done");
  const SpawnRunner runner("");
  const auto r = runner.run(kNoDeadline, kNoLimit, program, {});
  EXPECT_EQ(r.status, Status::ok);
  EXPECT_EQ(r.out, "done\n");
}

TEST(SpawnRunner, ConcurrentRunsKeepTheirOwnOutput) {
  TempDir dir;
  const auto slow = dir.script("slow", "sleep 1; echo \"$1\"");
  const SpawnRunner runner("");
  std::vector<std::vector<RunResult>> results(5);
  std::vector<std::thread> threads;
  for (int t = 0; t < 5; ++t) {
    threads.emplace_back([&, t] {
      // One slow run among quick ones: had its pipes leaked into another child, a quick run
      // would be held open until that child ended.
      const std::string program = t == 0 ? slow : std::string("/bin/echo");
      for (int i = 0; i < (t == 0 ? 1 : 10); ++i) {
        results[t].push_back(
            runner.run(kNoDeadline, kNoLimit, program, {std::to_string(t * 100 + i)}));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 5; ++t) {
    for (std::size_t i = 0; i < results[t].size(); ++i) {
      EXPECT_EQ(results[t][i].status, Status::ok);
      EXPECT_EQ(results[t][i].out, std::to_string(t * 100 + static_cast<int>(i)) + "\n");
    }
  }
}

}  // namespace
}  // namespace zorvan::worker
