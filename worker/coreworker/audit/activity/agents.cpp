#include "worker/coreworker/audit/activity/agents.h"

#include <sys/stat.h>

#include <cerrno>

#include "worker/coreworker/audit/activity/processes.h"
#include "worker/coreworker/audit/model/command.h"
#include "worker/coreworker/audit/model/files.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/system/dir_list.h"

namespace zorvan::worker {

namespace {

constexpr std::string_view kRemoteManagement =
    "/Library/Application Support/com.apple.remotemanagement";

void agentFiles(Probe& probe, const ScanContext& context) {
  for (const VendorRule& vendor : context.rules.vendors) {
    for (const std::string& path : vendor.paths) {
      probe.count("paths_checked");
      struct stat facts {};
      if (::stat(context.host.path(path).c_str(), &facts) == 0) {
        probe.add({.category = "agents",
                   .kind = "agent",
                   .key = vendor.name,
                   .name = vendor.name,
                   .state = "installed",
                   .info = base(path),
                   .vendor = vendor.name,
                   .risk = 1});
        break;
      }
      if (fileErrorOf(errno) == FileError::denied) ++probe.errors;
    }
  }
}

void remoteManagement(Probe& probe, const ScanContext& context) {
  const auto listing = listFolder(context.host.path(kRemoteManagement));
  if (listing) {
    if (!listing->empty()) {
      probe.add({.category = "profiles",
                 .kind = "ddm",
                 .key = "metadata",
                 .name = "remotemanagement",
                 .state = "present"});
    }
  } else if (listing.error() == FileError::denied) {
    ++probe.errors;
  }
}

}  // namespace

void probeAgents(Probe& probe, const ScanContext& context) {
  agentFiles(probe, context);
  remoteManagement(probe, context);
  const std::string out = cmd(probe, context.host, context.deadline, "/bin/ps",
                              {"-axo", "pid=,ppid=,uid=,etime=,comm="});
  if (probe.status == Status::ok) parseProcesses(probe, context.rules, out);
  probe.settlePartial();
}

}  // namespace zorvan::worker
