#include "worker/coreworker/audit/activity/processes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {

namespace {

struct Process {
  std::string pid;
  std::string ppid;
  std::string uid;
  std::string elapsed;
  std::string name;
};

constexpr std::array<std::string_view, 8> kInterpreters = {
    "sh", "zsh", "bash", "perl", "ruby", "python", "python3", "osascript"};

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
    if (at > start) out.push_back(line.substr(start, at - start));
  }
  return out;
}

bool isInteger(std::string_view text) {
  std::int64_t ignored = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), ignored);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::optional<Process> processOf(std::string_view line) {
  const auto fields = fieldsOf(line);
  if (fields.size() < 5 || !isInteger(fields[0])) return std::nullopt;
  std::string command;
  for (std::size_t i = 4; i < fields.size(); ++i) {
    if (i > 4) command += ' ';
    command += fields[i];
  }
  return Process{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                 std::string(fields[3]), base(command)};
}

}  // namespace

void parseProcesses(Probe& probe, const Rules& rules, std::string_view text) {
  std::map<std::string, Process> byPid;
  std::map<std::string, std::string> agentVendor;  // pid -> vendor of the agent running there
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const auto process = processOf(text.substr(start, end - start));
    start = end + 1;
    if (!process) continue;
    byPid[process->pid] = *process;

    const std::string lowered = asciiLower(process->name);
    for (const VendorRule& vendor : rules.vendors) {
      for (const std::string& agent : vendor.agents) {
        if (asciiLower(agent) != lowered) continue;
        agentVendor.emplace(process->pid, vendor.name);
        probe.add({.category = "agents",
                   .kind = "process",
                   .key = process->name,
                   .name = process->name,
                   .state = "active",
                   .vendor = vendor.name,
                   .risk = 1});
      }
    }
    if (process->name == "ARDAgent" || process->name == "screensharingd") {
      probe.add({.category = "disk",
                 .kind = "remoteDesktop",
                 .key = process->name,
                 .name = process->name,
                 .state = "active",
                 .risk = 1});
    }
    if (process->name == "remotemanagementd" || process->name == "com.apple.remotemanagementd") {
      probe.add({.category = "profiles",
                 .kind = "ddm",
                 .key = "process",
                 .name = process->name,
                 .state = "active"});
    }
  }
  probe.counters["process_count"] += static_cast<std::int64_t>(byPid.size());
  probe.counters["agents_matched"] += static_cast<std::int64_t>(agentVendor.size());
  if (byPid.empty()) {
    probe.invalid();
    return;
  }

  for (const auto& [pid, process] : byPid) {
    if (std::find(kInterpreters.begin(), kInterpreters.end(), process.name) ==
        kInterpreters.end()) {
      continue;
    }
    std::string parent = process.ppid;
    for (int step = 0; step < kMaxParentSteps; ++step) {
      const auto ancestor = byPid.find(parent);
      if (ancestor == byPid.end()) break;
      const auto agent = agentVendor.find(parent);
      if (agent != agentVendor.end()) {
        const bool root = process.uid == "0";
        probe.add({.category = "agents",
                   .kind = "script",
                   .key = agent->second + "|" + pid + "|" + process.name,
                   .name = process.name,
                   .state = root ? "root" : "active",
                   .info = process.elapsed,
                   .vendor = agent->second,
                   .risk = 1});
        if (root) probe.count("root_children");
        break;
      }
      parent = ancestor->second.ppid;
    }
  }
}

}  // namespace zorvan::worker
