#include "contracts/AppLogger.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "base/Files.h"
#include "base/Random.h"
#include "base/UniqueFd.h"
#include "contracts/Clock.h"
#include "contracts/UserHome.h"

namespace zorvan::contracts {
namespace {

constexpr char kCurrentFile[] = "events.log";
constexpr char kLockFile[] = ".rotate";

// Throws std::system_error when the kernel gives no random bytes: a run number from a weaker
// source could repeat across runs.
std::int64_t drawRunNumber() {
  for (;;) {
    std::uint32_t value = 0;
    const auto bytes = std::as_writable_bytes(std::span(&value, 1));
    const std::error_code error =
        base::randomBytes(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    if (error) throw std::system_error(error, "getrandom");
    value &= 0x7FFFFFFFu;
    if (value != 0) return value;
  }
}

void sendToSyslog(std::string_view name) {
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("com.zorvan.app", LOG_PID, LOG_USER); });
  if ((setlogmask(0) & LOG_MASK(LOG_INFO)) == 0) return;
  const std::string text(name);
  syslog(LOG_INFO, "%s", text.c_str());
}

bool pathExists(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::filesystem::path generation(const std::filesystem::path& directory, int n) {
  if (n == 0) return directory / kCurrentFile;
  return directory / (std::string(kCurrentFile) + "." + std::to_string(n));
}

// Shifts every generation up by one; "events.log" becomes generation 1.
bool rotate(const std::filesystem::path& directory) {
  for (int n = AppLogger::kGenerations; n >= 1; --n) {
    const auto source = generation(directory, n - 1);
    const auto target = generation(directory, n);
    if (!pathExists(source)) continue;
    if (pathExists(target) && unlink(target.c_str()) != 0) return false;
    if (rename(source.c_str(), target.c_str()) != 0) return false;
  }
  return true;
}

void lowerWriterPriority() {
  pthread_setname_np(pthread_self(), "com.zorvan.logs");
  // Utility priority: a nice value applies to one thread on Linux when given its thread id.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
}

}  // namespace

bool AppLogger::isValidName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool AppLogger::isValidMetricKey(std::string_view key) {
  if (key.empty() || key.size() > 48) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string formatEventLine(std::string_view name, const Metrics& metrics, std::int64_t time) {
  std::string line;
  line.reserve(48 + name.size() + metrics.size() * 24);
  line += R"({"code":")";
  line += name;
  line += R"(","metrics":{)";
  bool first = true;
  for (const auto& [key, value] : metrics) {
    if (!first) line += ',';
    first = false;
    line += '"';
    line += key;
    line += "\":";
    line += std::to_string(value);
  }
  line += R"(},"time":)";
  line += std::to_string(time);
  line += "}\n";
  return line;
}

namespace {

std::int64_t sizeOf(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

// "events.log" as opened for one stretch of lines between rotations: checked once, written in one
// call.
class CurrentFile {
 public:
  explicit CurrentFile(const std::filesystem::path& path) {
    auto file = base::openPrivateFile(path, O_WRONLY | O_APPEND);
    if (!file) {
      // Something other than a regular file sits there: opened, but refused.
      m_failure = file.error().value() == ENODEV ? EventWrite::refused : EventWrite::openFailed;
      return;
    }
    const struct stat& info = file->facts;
    if (!base::isPrivateFile(info, getuid()) ||
        ((info.st_mode & 077) != 0 && fchmod(file->fd.get(), 0600) != 0)) {
      m_failure = EventWrite::refused;
      return;
    }
    m_end = info.st_size;
    m_fd = std::move(file->fd);
  }

  // Why nothing can be written here, or `written`.
  EventWrite state() const { return m_fd ? EventWrite::written : m_failure; }

  void add(std::string_view line) {
    m_pending.push_back({const_cast<char*>(line.data()), line.size()});
  }

  // The lines added since the last call, in one writev call (a batch longer than IOV_MAX lines
  // takes one call per IOV_MAX lines).
  void write() {
    std::size_t from = 0;
    while (m_fd && from < m_pending.size()) {
      const std::size_t count = std::min<std::size_t>(m_pending.size() - from, IOV_MAX);
      std::size_t bytes = 0;
      for (std::size_t i = from; i < from + count; ++i) bytes += m_pending[i].iov_len;
      const ssize_t written =
          ::writev(m_fd.get(), m_pending.data() + from, static_cast<int>(count));
      if (written != static_cast<ssize_t>(bytes)) {
        // A partial line would fuse with the next writer's line; the lock is still held, so the
        // file ended where this call began.
        [[maybe_unused]] const int ignored = ftruncate(m_fd.get(), m_end);
        break;
      }
      m_end += static_cast<off_t>(bytes);
      from += count;
    }
    m_pending.clear();
  }

 private:
  base::UniqueFd m_fd;
  EventWrite m_failure = EventWrite::openFailed;
  off_t m_end = 0;  // where the file ends after the lines written so far
  std::vector<iovec> m_pending;
};

}  // namespace

std::vector<EventWrite> writeEventLines(const std::filesystem::path& directory,
                                        std::span<const std::string_view> lines) {
  std::vector<EventWrite> results(lines.size(), EventWrite::written);
  if (lines.empty()) return results;
  if (base::makeFolders(directory, 0700)) {
    std::fill(results.begin(), results.end(), EventWrite::noFolder);
    return results;
  }
  bool anyFits = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() > AppLogger::kMaxLineBytes) {
      results[i] = EventWrite::tooLong;
    } else {
      anyFits = true;
    }
  }
  if (!anyFits) return results;  // no lock file for lines that are dropped anyway

  const auto lock = base::openPrivateFile(directory / kLockFile, O_WRONLY);
  int locked = -1;
  if (lock) {
    do {
      locked = flock(lock->fd.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
  }
  if (locked != 0) {
    for (EventWrite& result : results) {
      if (result != EventWrite::tooLong) result = EventWrite::noLock;
    }
    return results;
  }

  // Held from here to the end: every size below is the file's true size plus what is pending.
  const auto current = directory / kCurrentFile;
  std::int64_t size = sizeOf(current);
  std::optional<CurrentFile> file;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (results[i] == EventWrite::tooLong) continue;
    const std::string_view line = lines[i];
    if (size + static_cast<std::int64_t>(line.size()) > AppLogger::kMaxFileBytes) {
      if (file) file->write();
      file.reset();
      const bool rotated = rotate(directory);
      size = sizeOf(current);
      if (!rotated) {
        results[i] = EventWrite::rotationFailed;
        continue;
      }
    }
    if (!file) file.emplace(current);
    results[i] = file->state();
    if (results[i] != EventWrite::written) continue;
    file->add(line);
    size += static_cast<std::int64_t>(line.size());
  }
  if (file) file->write();
  return results;
}

EventWrite writeEventLine(const std::filesystem::path& directory, std::string_view line) {
  return writeEventLines(directory, std::span(&line, 1)).front();
}

AppLogger::AppLogger(std::filesystem::path directory)
    : AppLogger(std::move(directory), &Clock::milliseconds, &sendToSyslog) {}

AppLogger::AppLogger(std::filesystem::path directory, WallClock clock, SystemLog systemLog)
    : m_run(drawRunNumber()),
      m_directory(std::move(directory)),
      m_clock(std::move(clock)),
      m_systemLog(std::move(systemLog)),
      m_writer([this] { writerLoop(); }) {}

AppLogger::~AppLogger() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  m_writer.join();
}

AppLogger& AppLogger::shared() {
  // Never destroyed: events may still be logged while other static objects are torn down.
  static AppLogger* const instance = new AppLogger(defaultDirectory(userHomeDirectory()));
  return *instance;
}

std::filesystem::path AppLogger::defaultDirectory(const std::filesystem::path& home) {
  return home / "Library" / "Logs" / "zorvan";
}

void AppLogger::event(std::string_view name, const Metrics& metrics) {
  if (!isValidName(name)) return;
  Task task;
  task.name = std::string(name);
  for (const auto& [key, value] : metrics) {
    if (isValidMetricKey(key)) task.metrics.emplace(key, value);
  }
  task.metrics.insert_or_assign("run", m_run);
  task.time = m_clock ? m_clock() : Clock::milliseconds();
  if (m_systemLog) m_systemLog(name);
  bool wake = false;
  {
    std::lock_guard lock(m_mutex);
    // The writer is told about the first line of a burst and about a full batch; the lines in
    // between it collects when it gets to them, instead of being woken for each one.
    wake = m_tasks.empty() || m_tasks.size() + 1 >= kBatchLines;
    m_tasks.push_back(std::move(task));
  }
  if (wake) m_wake.notify_one();
}

void AppLogger::flush() {
  std::promise<void> done;
  auto finished = done.get_future();
  Task task;
  task.barrier = [&done] { done.set_value(); };
  {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
  }
  m_wake.notify_one();
  finished.wait();
}

void AppLogger::writerLoop() {
  lowerWriterPriority();
  std::deque<Task> batch;
  for (;;) {
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
      if (m_tasks.empty()) return;  // stopping, and everything queued has been handled
      // A burst of events goes out in one pass: the writer gives it a moment to arrive, unless
      // the batch is full, someone waits in flush() or the logger is being destroyed.
      m_wake.wait_for(lock, kGatherTime, [this] {
        return m_stopping || m_tasks.size() >= kBatchLines || m_tasks.back().barrier;
      });
      batch.swap(m_tasks);
    }
    // Taking the whole queue at once keeps callers from contending with the writer per line,
    // and the lines between two barriers go out in one pass: one lock, one open, one write.
    std::vector<std::string> lines;
    const auto writeLines = [&] {
      if (lines.empty()) return;
      const std::vector<std::string_view> views(lines.begin(), lines.end());
      writeEventLines(m_directory, views);
      lines.clear();
    };
    for (Task& task : batch) {
      if (task.barrier) {
        writeLines();
        task.barrier();
      } else {
        lines.push_back(formatEventLine(task.name, task.metrics, task.time));
      }
    }
    writeLines();
    batch.clear();
  }
}

}  // namespace zorvan::contracts
