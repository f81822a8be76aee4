#include "worker/coreworker/audit/activity/agent_logs.h"

#include <re2/re2.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Wire.h"
#include "worker/coreworker/audit/activity/event_time.h"
#include "worker/coreworker/audit/model/files.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {

namespace {

struct AgentLog {
  std::string_view path;
  std::string_view vendor;
};

constexpr std::array<AgentLog, 4> kLogs = {{
    {"/var/log/jamf.log", "Jamf Pro"},
    {"/var/log/kandji.log", "Kandji / Iru"},
    {"/Library/Logs/Microsoft/Intune/IntuneMDMDaemon.log", "Microsoft Intune"},
    {"/Library/Logs/Microsoft/Intune/IntuneMDMAgent.log", "Microsoft Intune"},
}};

// `lowered` is the line with its ASCII letters in lower case.
std::string_view kindOf(std::string_view lowered) {
  const auto has = [&](std::string_view word) {
    return lowered.find(word) != std::string_view::npos;
  };
  if (has("running script") || has("executing script")) return "scriptEvent";
  if (has("executing policy")) return "policy";
  if (has("checking for policies") || has("check-in")) return "checkin";
  return {};
}

// The line with its ASCII letters in lower case, in `buffer`: one pass, and no fresh string for
// every line of a log.
std::string_view asciiLowerInto(std::string& buffer, std::string_view line) {
  buffer.assign(line);
  for (char& c : buffer) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return buffer;
}

std::string timeText(std::string_view line) {
  static const RE2 kStamp(
      R"(^\[?(?:[[:alpha:]]{3} )?([[:alpha:]]{3}\s+\d+ \d\d:\d\d:\d\d(?: \d{4})?|)"
      R"(\d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\d(?:\.\d+)?(?:Z|[+-]\d\d:?\d\d)?))");
  std::string stamp;
  RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), kStamp, &stamp);
  return stamp;
}

// At most the last kLogTail bytes; nothing when a read fails.
std::optional<std::string> readTail(const OpenFile& file, bool& startsMidFile) {
  const std::int64_t size = file.facts.st_size;
  const std::int64_t from = size > kLogTail ? size - kLogTail : 0;
  startsMidFile = from > 0;
  std::string bytes(static_cast<std::size_t>(kLogTail), '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = ::pread(file.fd.get(), bytes.data() + have, bytes.size() - have,
                              static_cast<off_t>(from + static_cast<std::int64_t>(have)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace

std::string_view logTail(std::string_view bytes, bool startsMidFile) {
  if (!startsMidFile) return bytes;
  const auto newline = bytes.find('\n');
  return newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);
}

namespace {

// An event line before it becomes a row: building the row (two digests, a local-time conversion)
// costs more than finding the line, and most events of a large log fall past the row cap.
struct LogEvent {
  std::string_view vendor;
  std::string_view line;
  std::string_view kind;
  std::int64_t observed = 0;  // 0 when the time is unknown
};

// Counts every line as a row-building pass would and collects the events worth a row.
void collectEvents(Probe& probe, std::string_view vendor, std::string_view text, std::int64_t now,
                   std::vector<LogEvent>& events) {
  std::string lowered;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    probe.count("log_lines");
    const std::string_view kind = kindOf(asciiLowerInto(lowered, line));
    if (kind.empty()) continue;

    const EventTime time = eventTime(timeText(line), now);
    std::int64_t observed = 0;
    if (time.plausible) {
      if (time.seconds < now - kMaxEventAge) {
        probe.count("older_than_month");
        continue;
      }
      observed = time.seconds;
    } else {
      probe.count("log_time_unknown");
    }
    events.push_back({vendor, line, kind, observed});
  }
}

void addRow(Probe& probe, const LogEvent& event) {
  const std::string key = std::string(event.vendor) + "|" + digest(event.line);
  probe
      .add({.category = "agents",
            .kind = event.kind,
            .key = key,
            .name = event.vendor,
            .state = "observed",
            .info = event.observed != 0 ? localDateTime(event.observed) : std::string(),
            .vendor = event.vendor})
      .observed = event.observed;
}

}  // namespace

void parseAgentLogAt(Probe& probe, std::string_view vendor, std::string_view text,
                     std::int64_t now) {
  std::vector<LogEvent> events;
  collectEvents(probe, vendor, text, now, events);
  for (const LogEvent& event : events) addRow(probe, event);
}

void probeAgentLogs(Probe& probe, const ScanContext& context) {
  std::vector<std::string> tails;  // the events below point into these
  tails.reserve(kLogs.size());
  std::vector<LogEvent> events;
  for (const AgentLog& log : kLogs) {
    probe.count("paths_checked");
    auto file = openRegular(context.host.path(log.path));
    if (!file) {
      if (file.error() == FileError::notExist) {
        probe.count("files_missing");
        continue;
      }
      readError(probe, file.error());
      if (file.error() == FileError::denied) probe.count("log_denied");
      continue;
    }
    probe.count("agent_log_files");
    bool startsMidFile = false;
    auto bytes = readTail(*file, startsMidFile);
    if (!bytes) {
      ++probe.errors;
      continue;
    }
    if (startsMidFile) probe.count("tail_reads");
    tails.push_back(std::move(*bytes));
    const std::string_view kept = logTail(tails.back(), startsMidFile);
    probe.bytes += static_cast<std::int64_t>(kept.size());
    ++probe.read;
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(context.host.now().time_since_epoch())
            .count();
    collectEvents(probe, log.vendor, kept, static_cast<std::int64_t>(now), events);
  }

  // Newest first, so that the row cap keeps the most recent events. Rows are built only for the
  // events the cap keeps, and for one more, so that the scheduler still sees the cap passed.
  std::stable_sort(events.begin(), events.end(),
                   [](const LogEvent& a, const LogEvent& b) { return a.observed > b.observed; });
  const std::size_t rows = std::min(events.size(), protocol::kMaxRows + 1);
  for (std::size_t i = 0; i < rows; ++i) addRow(probe, events[i]);

  if (probe.errors > 0) {
    if (probe.status == Status::ok) probe.status = Status::partial;
    const auto denied = probe.counters.find("log_denied");
    if (probe.read == 0 && denied != probe.counters.end() && denied->second > 0) {
      probe.status = Status::denied;
    }
  } else if (probe.read == 0) {
    probe.status = Status::missing;
  }
}

}  // namespace zorvan::worker
