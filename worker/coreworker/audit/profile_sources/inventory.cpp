#include "worker/coreworker/audit/profile_sources/inventory.h"

#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "worker/coreworker/audit/model/command.h"
#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/profile_sources/system_profiles.h"
#include "worker/coreworker/audit/profiles/payloads.h"

namespace zorvan::worker {
namespace {

std::string profileKey(const Dict& dict) {
  return asciiLower(
      str(dict, {"ProfileUUID", "PayloadUUID", "ProfileIdentifier", "PayloadIdentifier"}));
}

bool hasDeviceScope(const Dict& inventory) {
  for (const auto& [key, value] : inventory) {
    if (asciiLower(key) == "_computerlevel") return true;
  }
  return false;
}

}  // namespace

bool noProfiles(std::string_view output) {
  if (output.find("<plist") != std::string_view::npos || output.starts_with("bplist")) {
    return false;
  }
  return trimAsciiSpace(output).starts_with("There are no configuration profiles");
}

void mergeSystemProfiles(Probe& probe, Dict& inventory, Dict supplement) {
  std::set<std::string> known;
  const auto learn = [&](const Dict& dict) {
    if (!str(dict, {"ProfileUUID", "ProfileIdentifier"}).empty() ||
        str(dict, {"PayloadType"}) == "Configuration") {
      known.insert(profileKey(dict));
    }
  };
  // walk() from the inventory as the root (depth 0), without copying it into a Value.
  learn(inventory);
  for (const auto& [key, value] : inventory) walk(value, 1, learn);
  std::map<std::string, Array> added;
  for (auto& [scope, profiles] : supplement) {
    Array* list = profiles.as<Array>();
    if (list == nullptr) continue;
    for (Value& profile : *list) {
      const Dict* dict = profile.as<Dict>();
      const std::string key = dict == nullptr ? "" : profileKey(*dict);
      if (key.empty() || !known.insert(key).second) {
        probe.count("supplement_duplicates");
        continue;
      }
      added[scope].push_back(std::move(profile));
      probe.count("supplement_added");
    }
  }
  for (auto& [scope, profiles] : added) {
    Value& slot = inventory[scope];
    if (!slot.is<Array>()) slot = Array{};
    Array& merged = *slot.as<Array>();
    merged.insert(merged.end(), std::make_move_iterator(profiles.begin()),
                  std::make_move_iterator(profiles.end()));
  }
}

void profileInventory(Probe& probe, const ScanContext& context) {
  const std::string out = cmd(probe, context.host, context.deadline, "/usr/bin/profiles",
                              {"show", "-type", "configuration", "-output", "stdout-xml"});
  std::optional<Dict> inventory;
  if (probe.status == Status::ok) {
    if (noProfiles(out)) {
      inventory = Dict{};
    } else if (auto decoded = decode(out)) {
      inventory = std::move(*decoded);
    } else {
      probe.invalid();
    }
  }
  const Status primary = probe.status;

  if (inventory && hasDeviceScope(*inventory)) {
    parseProfileRoot(probe, context.rules, *inventory);
    return;
  }

  const auto start = Clock::now();
  RunResult run;
  run.status = Status::missing;
  if (context.host.runner != nullptr) {
    run =
        context.host.runner->run(context.deadline, kSystemReportLimit, "/usr/sbin/system_profiler",
                                 {"SPConfigurationProfileDataType", "-xml"});
  }
  probe.counters["supplement_ms"] +=
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  probe.counters["supplement_exit"] += run.exitCode;
  probe.bytes += static_cast<std::int64_t>(run.out.size());

  std::optional<Dict> supplement;
  if (run.status == Status::ok) {
    if (auto records = systemProfileRecords(run.out)) supplement = std::move(*records);
  }
  if (!supplement) {
    probe.count("supplement_failed");
    if (run.status == Status::denied) probe.count("read_denied");
    if (run.status == Status::ok) probe.count("decode_failed");
    if (primary == Status::ok) {
      ++probe.errors;
      parseProfileRoot(probe, context.rules, *inventory);
    }
    return;
  }

  probe.read += 1;
  Dict merged = inventory ? std::move(*inventory) : Dict{};
  probe.status = Status::ok;
  if (primary != Status::ok) probe.count("primary_failed");
  mergeSystemProfiles(probe, merged, std::move(*supplement));
  parseProfileRoot(probe, context.rules, merged);
}

}  // namespace zorvan::worker
