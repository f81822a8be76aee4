#include "worker/coreworker/audit/profiles/enrollment.h"

#include <map>
#include <optional>
#include <set>
#include <string>

#include "worker/coreworker/audit/management/cached_enrollment.h"
#include "worker/coreworker/audit/management/identity.h"
#include "worker/coreworker/audit/management/management_host.h"
#include "worker/coreworker/audit/model/command.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {
namespace {

std::string stateWord(std::string_view value) {
  const std::string_view trimmed = trimAsciiSpace(value);
  const std::string word = asciiLower(trimmed.substr(0, trimmed.find_first_of(" \t\v\f\r")));
  if (word == "yes" || word == "no") return word;
  return "unknown";
}

}  // namespace

void enrollment(Probe& probe, std::string_view text) {
  if (probe.status != Status::ok) return;

  std::map<std::string, std::string> states;  // kind -> state
  std::set<std::string> hosts;
  std::set<std::string> organizations;

  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;

    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string label = asciiLower(trimAsciiSpace(line.substr(0, colon)));
    const std::string_view value = line.substr(colon + 1);

    std::string kind;
    if (label == "mdm enrollment") {
      kind = "enrollment";
      if (asciiLower(value).find("user approved") != std::string::npos)
        probe.count("user_approved");
    } else if (label == "enrolled via dep" || label == "enrolled via automated device enrollment") {
      kind = "dep";
    } else if (label == "mdm server" || label == "mdm server url") {
      std::string host = managementHost(value);
      if (!host.empty()) {
        hosts.insert(std::move(host));
      } else if (!trimAsciiSpace(value).empty()) {
        probe.count("mdm_host_unreadable");
      }
      continue;
    } else if (label == "organization" || label == "organization name" ||
               label == "mdm organization") {
      std::string name = organizationName(value);
      if (!name.empty()) organizations.insert(std::move(name));
      continue;
    } else {
      continue;
    }

    std::string state = stateWord(value);
    auto seen = states.find(kind);
    if (seen != states.end() && seen->second != state) {
      probe.setCounter("enrollment_conflict", 1);
      state = "unknown";
    }
    states[kind] = std::move(state);
  }

  for (const char* kind : {"dep", "enrollment"}) {
    auto it = states.find(kind);
    if (it == states.end()) continue;
    const std::string& state = it->second;
    Finding& row = probe.add({.category = "profiles",
                              .kind = kind,
                              .key = kind,
                              .state = state,
                              .risk = state == "yes" ? 1 : 0});
    if (std::string_view(kind) != "enrollment" || state != "yes") continue;
    if (hosts.size() > 1 || organizations.size() > 1) probe.count("mdm_identity_conflict");
    const std::string host = hosts.size() == 1 ? *hosts.begin() : "";
    const std::string organization = organizations.size() == 1 ? *organizations.begin() : "";
    setIdentity(row, probe, organization, host);
    setIdentityRevision(row);
  }

  auto enrolled = states.find("enrollment");
  if (enrolled == states.end() || enrolled->second == "unknown") probe.invalid();
}

void probeEnrollment(Probe& probe, const ScanContext& context) {
  const std::string out = cmd(probe, context.host, context.deadline, "/usr/bin/profiles",
                              {"status", "-type", "enrollment"});
  enrollment(probe, out);
  cachedEnrollment(probe, context.host, context.deadline);
  probe.settlePartial();
}

}  // namespace zorvan::worker
