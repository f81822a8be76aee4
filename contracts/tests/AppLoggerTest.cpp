#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/TempFolder.h"
#include "contracts/AppLogger.h"

namespace zorvan::contracts {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

constexpr std::int64_t kTime = 1700000000123;

// A logger with a fixed clock that records what reaches the system log.
struct RecordingLogger {
  explicit RecordingLogger(const fs::path& folder)
      : logger(
            folder, [] { return kTime; },
            [this](std::string_view name) { systemLog.emplace_back(name); }) {}
  std::vector<std::string> systemLog;
  AppLogger logger;
};

// Metrics that make the event line of `name` exactly `bytes` long, line feed included.
Metrics metricsForLineOf(std::size_t bytes, std::string_view name, std::int64_t run) {
  Metrics metrics{{"run", run}};
  const auto length = [&] { return formatEventLine(name, metrics, kTime).size(); };
  int index = 0;
  auto key = [&index](std::size_t size) {
    std::string text = "k" + std::to_string(100000 + index++);
    text.resize(size, 'x');
    return text;
  };
  // Each added metric `"<key>":0` costs its key length plus 5 bytes (quotes, colon, digit, comma).
  while (bytes - length() >= 48 + 5 + 12) metrics.emplace(key(48), 0);
  const std::size_t rest = bytes - length();
  if (rest <= 48 + 5) {
    metrics.emplace(key(rest - 5), 0);
  } else {
    metrics.emplace(key(10), 0);
    metrics.emplace(key(rest - 15 - 5), 0);
  }
  if (length() != bytes) throw std::logic_error("padding arithmetic is off");
  return metrics;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

TEST(AppLogger, WritesOneCompactLineWithSortedKeysAndTheInstancesRun) {
  TempFolder folder;
  RecordingLogger recording(folder.path());
  AppLogger& logger = recording.logger;
  logger.event("scan.failed.oversize", {{"scan", 7}, {"code", -4}, {"run", 99}});
  logger.flush();

  ASSERT_GE(logger.run(), 1);
  ASSERT_LE(logger.run(), 2147483647);
  const std::string expected = R"({"code":"scan.failed.oversize","metrics":{"code":-4,"run":)" +
                               std::to_string(logger.run()) +
                               R"(,"scan":7},"time":1700000000123})" + "\n";
  EXPECT_EQ(readFile(folder.path() / "events.log"), expected);
  EXPECT_EQ(recording.systemLog, std::vector<std::string>{"scan.failed.oversize"});
}

TEST(AppLogger, LogsOnlyNamesOfLowerCaseLettersDigitsAndDotsUpTo64) {
  struct Case {
    std::string name;
    bool logged;
  };
  const std::vector<Case> cases = {
      {"scan.failed.oversize", true},
      {std::string(64, 'a'), true},
      {"a-b_c.9", true},
      {std::string(65, 'a'), false},
      {"", false},
      {"Scan.start", false},
      {"scan start", false},
      {"scan/start", false},
      {"scän", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    RecordingLogger recording(folder.path() / "logs");
    recording.logger.event(c.name, {});
    recording.logger.flush();
    EXPECT_EQ(fs::exists(folder.path() / "logs" / "events.log"), c.logged);
    EXPECT_EQ(recording.systemLog.size(), c.logged ? 1u : 0u);
    if (c.logged) {
      const auto line = nlohmann::json::parse(readFile(folder.path() / "logs" / "events.log"));
      EXPECT_EQ(line["code"], c.name);
    }
  }
}

TEST(AppLogger, DropsOnlyTheMetricsWhoseKeysBreakThePattern) {
  TempFolder folder;
  RecordingLogger recording(folder.path());
  const std::string key48(48, 'k');
  const std::string key49(49, 'k');
  recording.logger.event("app.start",
                         {{key48, 1}, {key49, 2}, {"Build", 3}, {"os-x", 4}, {"minor_2", 5}});
  recording.logger.flush();

  const auto line = nlohmann::json::parse(readFile(folder.path() / "events.log"));
  const nlohmann::json expected = {{key48, 1}, {"minor_2", 5}, {"run", recording.logger.run()}};
  EXPECT_EQ(line["metrics"], expected);
  EXPECT_EQ(line.size(), 3u);
}

TEST(AppLogger, WritesLinesUpTo8192BytesAndDropsLongerOnes) {
  for (const std::size_t bytes : {std::size_t{8192}, std::size_t{8193}}) {
    SCOPED_TRACE(bytes);
    TempFolder folder;
    RecordingLogger recording(folder.path());
    recording.logger.event("pad", metricsForLineOf(bytes, "pad", recording.logger.run()));
    recording.logger.flush();
    if (bytes == 8192) {
      EXPECT_EQ(readFile(folder.path() / "events.log").size(), 8192u);
    } else {
      EXPECT_FALSE(fs::exists(folder.path() / "events.log"));
      EXPECT_FALSE(fs::exists(folder.path() / ".rotate"));
    }
  }
}

TEST(AppLogger, RotatesOnlyWhenTheLineWouldPassOneMebibyte) {
  TempFolder folder;
  const fs::path current = folder.path() / "events.log";
  writeFile(current, std::string(1048000, 'x'));
  RecordingLogger recording(folder.path());
  const std::int64_t run = recording.logger.run();

  recording.logger.event("fits", metricsForLineOf(576, "fits", run));
  recording.logger.flush();
  EXPECT_EQ(fs::file_size(current), 1048576u);
  EXPECT_FALSE(fs::exists(folder.path() / "events.log.1"));

  recording.logger.event("over", metricsForLineOf(577, "over", run));
  recording.logger.flush();
  EXPECT_EQ(fs::file_size(folder.path() / "events.log.1"), 1048576u);
  EXPECT_EQ(fs::file_size(current), 577u);
  EXPECT_EQ(readFile(current).substr(0, 15), R"({"code":"over",)");
}

TEST(AppLogger, ShiftsGenerationsAndDropsTheOldest) {
  struct Case {
    std::string name;
    std::vector<int> present;        // generations before (0 is events.log)
    std::map<int, int> movedFromTo;  // old generation -> where its content ends up
  };
  const std::vector<Case> cases = {
      {"only the current file", {0}, {{0, 1}}},
      {"all four generations", {0, 1, 2, 3, 4}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      {"a gap is skipped", {0, 2}, {{0, 1}, {2, 3}}},
  };
  auto file = [](const fs::path& dir, int n) {
    return n == 0 ? dir / "events.log" : dir / ("events.log." + std::to_string(n));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    for (int n : c.present) {
      // The current file is nearly full, so the next line rotates; each file is recognisable.
      writeFile(file(folder.path(), n),
                "generation " + std::to_string(n) + "\n" + std::string(n == 0 ? 1048500 : 10, 'x'));
    }
    RecordingLogger recording(folder.path());
    recording.logger.event("rotate.now",
                           metricsForLineOf(200, "rotate.now", recording.logger.run()));
    recording.logger.flush();

    std::map<int, std::string> expected;
    for (const auto& [from, to] : c.movedFromTo)
      expected[to] = "generation " + std::to_string(from);
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE(n);
      if (expected.count(n) != 0) {
        ASSERT_TRUE(fs::exists(file(folder.path(), n)));
        EXPECT_EQ(linesOf(readFile(file(folder.path(), n))).front(), expected[n]);
      } else {
        EXPECT_FALSE(fs::exists(file(folder.path(), n)));
      }
    }
    EXPECT_EQ(fs::file_size(file(folder.path(), 0)), 200u);
  }
}

TEST(AppLogger, LeavesALinkedFileAsItIs) {
  struct Case {
    std::string name;
    void (*plant)(const fs::path& folder);
  };
  const std::vector<Case> cases = {
      {"symbolic link",
       [](const fs::path& dir) {
         writeFile(dir / "elsewhere", "target\n");
         fs::create_symlink(dir / "elsewhere", dir / "events.log");
       }},
      {"second hard link",
       [](const fs::path& dir) {
         writeFile(dir / "events.log", "target\n");
         fs::create_hard_link(dir / "events.log", dir / "elsewhere");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    c.plant(folder.path());
    RecordingLogger recording(folder.path());
    recording.logger.event("app.start", {});
    recording.logger.flush();
    EXPECT_EQ(readFile(folder.path() / "elsewhere"), "target\n");
    EXPECT_EQ(fs::is_symlink(folder.path() / "events.log"), c.name == "symbolic link");
  }
}

TEST(AppLogger, LeavesAFileOfAnotherUserAsItIs) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to give events.log to another user; run the tests as root "
                    "(as CI does) to cover this case";
  }
  TempFolder folder;
  const fs::path current = folder.path() / "events.log";
  writeFile(current, "foreign\n");
  ASSERT_EQ(chown(current.c_str(), 12345, 12345), 0);
  RecordingLogger recording(folder.path());
  recording.logger.event("app.start", {});
  recording.logger.flush();
  EXPECT_EQ(readFile(current), "foreign\n");
}

TEST(AppLogger, RemovesGroupAndOtherPermissionsBeforeWriting) {
  TempFolder folder;
  const fs::path current = folder.path() / "events.log";
  writeFile(current, "");
  ASSERT_EQ(chmod(current.c_str(), 0644), 0);
  RecordingLogger recording(folder.path());
  recording.logger.event("app.start", {});
  recording.logger.flush();
  EXPECT_EQ(modeOf(current), 0600u);
  EXPECT_EQ(linesOf(readFile(current)).size(), 1u);
}

TEST(AppLogger, CreatesMissingFoldersAndFilesPrivatelyAndKeepsAnExistingFolder) {
  TempFolder folder;
  const fs::path logs = folder.path() / "Library" / "Logs" / "zorvan";
  RecordingLogger recording(logs);
  EXPECT_FALSE(fs::exists(folder.path() / "Library"));  // nothing until the first line
  recording.logger.event("app.start", {});
  recording.logger.flush();
  EXPECT_EQ(modeOf(folder.path() / "Library"), 0700u);
  EXPECT_EQ(modeOf(logs), 0700u);
  EXPECT_EQ(modeOf(logs / "events.log"), 0600u);
  EXPECT_EQ(modeOf(logs / ".rotate"), 0600u);
  EXPECT_EQ(fs::file_size(logs / ".rotate"), 0u);

  const fs::path open = folder.path() / "open";
  ASSERT_TRUE(fs::create_directory(open));
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  RecordingLogger second(open);
  second.logger.event("app.start", {});
  second.logger.flush();
  EXPECT_EQ(modeOf(open), 0755u);
}

TEST(AppLogger, FlushWaitsForEveryEarlierEventInCallOrder) {
  TempFolder folder;
  RecordingLogger recording(folder.path());
  recording.logger.flush();  // nothing queued: returns at once
  EXPECT_FALSE(fs::exists(folder.path() / "events.log"));
  for (int i = 0; i < 500; ++i) recording.logger.event("tick", {{"seq", i}});
  recording.logger.flush();
  const auto lines = linesOf(readFile(folder.path() / "events.log"));
  ASSERT_EQ(lines.size(), 500u);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(nlohmann::json::parse(lines[static_cast<std::size_t>(i)])["metrics"]["seq"], i);
  }
}

TEST(AppLogger, UndoesAWriteThatWasCutShort) {
  TempFolder folder;
  const fs::path current = folder.path() / "events.log";
  const std::string before = "{\"code\":\"earlier\",\"metrics\":{},\"time\":1}\n";
  writeFile(current, before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file-size limit just past the current end makes the kernel accept part of the line only.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{before.size() + 10, before.size() + 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    const std::string line = formatEventLine("cut.short", {{"run", 1}}, kTime);
    writeEventLine(folder.path(), line);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readFile(current), before);
}

// The writer's batch pass against one pass per line, from the same starting folder: the same
// outcome for each line and the same files afterwards (rotation inside the batch included).
TEST(AppLogger, WritesABatchAsOnePassPerLineWould) {
  const auto line = [](std::size_t bytes, int seq) {
    return formatEventLine("b", metricsForLineOf(bytes, "b", seq), kTime);
  };
  struct Case {
    std::string name;
    void (*plant)(const fs::path& folder);
    std::vector<std::string> lines;
    std::vector<EventWrite> expected;
  };
  const std::vector<Case> cases = {
      {"rotation in the middle and an oversized line",
       [](const fs::path& dir) { writeFile(dir / "events.log", std::string(1047000, 'x')); },
       {line(500, 1), line(9000, 2), line(576, 3), line(300, 4), line(8192, 5)},
       {EventWrite::written, EventWrite::tooLong, EventWrite::written, EventWrite::written,
        EventWrite::written}},
      {"a refused file that a rotation moves away",
       [](const fs::path& dir) {
         writeFile(dir / "events.log", std::string(1048000, 'y'));
         fs::create_hard_link(dir / "events.log", dir / "elsewhere");
       },
       {line(100, 1), line(600, 2), line(100, 3)},
       {EventWrite::refused, EventWrite::written, EventWrite::written}},
      {"a symbolic link in place of the file",
       [](const fs::path& dir) {
         writeFile(dir / "elsewhere", "target\n");
         fs::create_symlink(dir / "elsewhere", dir / "events.log");
       },
       {line(100, 1), line(200, 2)},
       {EventWrite::openFailed, EventWrite::openFailed}},
      {"only oversized lines", [](const fs::path&) {}, {line(8193, 1)}, {EventWrite::tooLong}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder batched;
    TempFolder single;
    c.plant(batched.path());
    c.plant(single.path());
    const std::vector<std::string_view> views(c.lines.begin(), c.lines.end());
    EXPECT_EQ(writeEventLines(batched.path(), views), c.expected);
    std::vector<EventWrite> oneByOne;
    for (const auto& text : c.lines) oneByOne.push_back(writeEventLine(single.path(), text));
    EXPECT_EQ(oneByOne, c.expected);
    for (const std::string name : {"events.log", "events.log.1", "events.log.2", ".rotate"}) {
      SCOPED_TRACE(name);
      ASSERT_EQ(fs::exists(batched.path() / name), fs::exists(single.path() / name));
      if (fs::exists(batched.path() / name) && !fs::is_symlink(batched.path() / name)) {
        EXPECT_EQ(readFile(batched.path() / name), readFile(single.path() / name));
      }
    }
  }
}

// Several processes, each with its own logger on the same folder, write at once. Rotation and
// appends are serialised by the lock, so every file ends up with whole lines and within the cap,
// and each writer's lines keep their order across the generations.
TEST(AppLogger, ManyProcessesWriteWholeLinesWithinTheSizeCap) {
  TempFolder folder;
  constexpr int kProcesses = 6;
  constexpr int kEvents = 4000;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      {
        AppLogger logger(folder.path());
        const std::string padding(40, 'p');
        for (int i = 0; i < kEvents; ++i) {
          logger.event("stress.write", {{"child", p},
                                        {"seq", i},
                                        {padding + "a", i},
                                        {padding + "b", i},
                                        {padding + "c", i}});
        }
        logger.flush();
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::map<std::int64_t, std::int64_t> lastSeq;
  std::size_t lines = 0;
  for (int n = 4; n >= 0; --n) {
    const fs::path file =
        n == 0 ? folder.path() / "events.log" : folder.path() / ("events.log." + std::to_string(n));
    SCOPED_TRACE(file.string());
    ASSERT_TRUE(fs::exists(file));  // about 6 MiB were written: every generation exists
    const std::string text = readFile(file);
    EXPECT_LE(text.size(), 1048576u);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    for (const auto& line : linesOf(text)) {
      ++lines;
      const auto event = nlohmann::json::parse(line, nullptr, false);
      ASSERT_FALSE(event.is_discarded()) << line;
      ASSERT_EQ(event.size(), 3u);
      EXPECT_EQ(event["code"], "stress.write");
      const std::int64_t child = event["metrics"]["child"];
      const std::int64_t seq = event["metrics"]["seq"];
      if (lastSeq.count(child) != 0) {
        EXPECT_GT(seq, lastSeq[child]);
      }
      lastSeq[child] = seq;
    }
  }
  EXPECT_LE(lines, static_cast<std::size_t>(kProcesses * kEvents));
  for (const auto& [child, seq] : lastSeq) EXPECT_EQ(seq, kEvents - 1) << "child " << child;
}

TEST(AppLogger, SharedInstanceWritesUnderTheHomeFolder) {
  EXPECT_EQ(AppLogger::defaultDirectory("/home/ann"), fs::path("/home/ann/Library/Logs/zorvan"));
  EXPECT_EQ(AppLogger::shared().logDirectory().filename(), "zorvan");
  EXPECT_EQ(&AppLogger::shared(), &AppLogger::shared());
}

}  // namespace
}  // namespace zorvan::contracts
