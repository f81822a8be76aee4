#include "worker/coreworker/audit/management/cached_enrollment.h"

#include <set>

#include "worker/coreworker/audit/management/decode_embedded.h"
#include "worker/coreworker/audit/management/identity.h"
#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {

std::optional<Dict> cachedEnrollmentRecord(std::string_view output) {
  auto decoded = decode(output);
  if (decoded && !decoded->empty()) return std::move(*decoded);
  std::string_view text = output;
  const auto equals = text.find('=');
  if (equals != std::string_view::npos &&
      text.find("Device Enrollment configuration") != std::string_view::npos) {
    text = text.substr(equals + 1);
  }
  return decodeEmbedded(trimAsciiSpace(text));
}

void cachedEnrollment(Probe& probe, const Host& host, const Deadline& deadline) {
  if (probe.status != Status::ok) return;
  bool depYes = false;
  Finding* enrollment = nullptr;
  for (Finding& row : probe.rows) {
    if (row.kind == "dep" && row.state == "yes") depYes = true;
    if (row.kind == "enrollment" && row.state == "yes") enrollment = &row;
  }
  if (!depYes || enrollment == nullptr || !enrollment->organization.empty()) return;

  const auto start = Clock::now();
  RunResult run;
  run.status = Status::missing;
  if (host.runner != nullptr) {
    run = host.runner->run(deadline, kCachedEnrollmentLimit, "/usr/bin/profiles",
                           {"show", "-type", "enrollment", "-cached", "-output", "stdout-xml"});
  }
  probe.counters["ade_cache_ms"] +=
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  probe.counters["ade_cache_exit"] += run.exitCode;
  if (run.status != Status::ok) {
    probe.count("ade_cache_unavailable");
    return;
  }
  const auto record = cachedEnrollmentRecord(run.out);
  applyCachedOrganization(probe, *enrollment, record ? *record : Dict{});
}

void applyCachedOrganization(Probe& probe, Finding& row, const Dict& record) {
  if (row.kind != "enrollment" || row.state != "yes" || !row.organization.empty()) return;
  std::set<std::string> names;
  walk(Value(record), 0, [&](const Dict& dict) {
    std::string name = organizationName(str(dict, {"OrganizationName", "OrganizationDisplayName"}));
    if (!name.empty()) names.insert(std::move(name));
  });
  if (names.size() != 1) {
    probe.count("ade_cache_unavailable");
    return;
  }
  row.organization = *names.begin();
  probe.count("ade_cache_org");
  probe.setCounter("mdm_org_visible", 1);
}

}  // namespace zorvan::worker
