#pragma once

// The application's structured event log.
//
// An event is a dotted lower-case name ("^[a-z0-9_.-]{1,64}$") and integer metrics whose keys
// match "^[a-z0-9_]{1,48}$". event() validates on the caller's thread (an invalid name drops the
// whole event, an invalid key only that metric), stamps the wall-clock time in milliseconds, sends
// the name alone to the system log, and hands the rest to the instance's own writer thread; it
// never waits for the disk and never reports an error. The metric "run" is always the instance's
// random run number (1 ... 2^31 - 1, drawn once from the kernel's random source).
//
// The writer appends one line per event to "events.log" in the log folder:
//   {"code":<name>,"metrics":{<sorted keys>},"time":<ms>}\n   (compact, at most 8,192 bytes)
// Lines of one instance appear in the order of the event() calls. Before the file would pass
// 1,048,576 bytes it is rotated into "events.log.1" ... "events.log.4" (the oldest is dropped).
// An exclusive flock on ".rotate" (created 0600, never written) serialises size check, rotation
// and append across threads, instances and processes, so every file holds whole lines only.
// The line is appended only to a regular file with one link that belongs to the real user; group
// and other permission bits are removed first. Every failure drops the line silently.
//
// A write that is cut short (disk full) is undone by truncating the file back to its size before
// the write while the lock is still held, so no half line glues to the next one.
//
// Lines reach the file within a few milliseconds: the writer lets a burst gather and writes it in
// one pass. flush() returns once every line queued before it has been written or dropped.
// Destroying the logger writes what is still queued, then stops the writer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "contracts/Metrics.h"

namespace zorvan::contracts {

class AppLogger {
 public:
  using WallClock = std::function<std::int64_t()>;
  using SystemLog = std::function<void(std::string_view name)>;

  static constexpr std::size_t kMaxLineBytes = 8192;
  static constexpr std::int64_t kMaxFileBytes = 1048576;
  static constexpr int kGenerations = 4;

  // Writes into `directory`; nothing is created on disk until the first line is written.
  explicit AppLogger(std::filesystem::path directory);
  // The same with the clock and the system-log sink replaced (tests).
  AppLogger(std::filesystem::path directory, WallClock clock, SystemLog systemLog);
  ~AppLogger();

  AppLogger(const AppLogger&) = delete;
  AppLogger& operator=(const AppLogger&) = delete;

  // The process-wide instance, writing into defaultDirectory(userHomeDirectory()). Made on first
  // use and never destroyed, so it can be used until the process ends.
  static AppLogger& shared();
  // home + "Library/Logs/zorvan".
  static std::filesystem::path defaultDirectory(const std::filesystem::path& home);

  const std::filesystem::path& logDirectory() const { return m_directory; }
  std::int64_t run() const { return m_run; }

  void event(std::string_view name, const Metrics& metrics);
  void flush();

  static bool isValidName(std::string_view name);
  static bool isValidMetricKey(std::string_view key);

 private:
  struct Task {
    std::int64_t time = 0;
    std::string name;
    Metrics metrics;
    std::function<void()> barrier;
  };

  // How long the writer lets a burst of events gather, and how many lines it takes at most
  // before writing them anyway.
  static constexpr std::chrono::milliseconds kGatherTime{2};
  static constexpr std::size_t kBatchLines = 256;

  void writerLoop();

  const std::int64_t m_run;
  const std::filesystem::path m_directory;
  const WallClock m_clock;
  const SystemLog m_systemLog;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Task> m_tasks;
  bool m_stopping = false;
  std::thread m_writer;
};

// The event line, line feed included. Names and keys are assumed valid: neither needs escaping.
std::string formatEventLine(std::string_view name, const Metrics& metrics, std::int64_t time);

// Why writeEventLine() dropped a line (the logger itself ignores the reason).
enum class EventWrite {
  written,
  tooLong,
  noFolder,
  noLock,
  rotationFailed,
  openFailed,
  refused,
};

// One pass of the writer over a batch of lines, with the same outcome as one pass per line: make
// the folder; unless every line is too long, lock ".rotate" once; before each line, rotate when
// the file would pass kMaxFileBytes; open and check "events.log" once per stretch between
// rotations and append that stretch's lines with one writev call per IOV_MAX lines (a short
// write is truncated back to where that call began). Returns what happened to each line.
std::vector<EventWrite> writeEventLines(const std::filesystem::path& directory,
                                        std::span<const std::string_view> lines);

// writeEventLines for one line.
EventWrite writeEventLine(const std::filesystem::path& directory, std::string_view line);

}  // namespace zorvan::contracts
