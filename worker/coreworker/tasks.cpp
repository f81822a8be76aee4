#include "worker/coreworker/tasks.h"

#include "protocol/Vocabulary.h"
#include "worker/coreworker/audit/activity/agent_logs.h"
#include "worker/coreworker/audit/activity/agents.h"
#include "worker/coreworker/audit/profile_sources/inventory.h"
#include "worker/coreworker/audit/profiles/enrollment.h"
#include "worker/coreworker/audit/profiles/filevault.h"
#include "worker/coreworker/audit/profiles/overrides.h"
#include "worker/coreworker/audit/profiles/privacy_database.h"
#include "worker/coreworker/audit/system/btm.h"
#include "worker/coreworker/audit/system/certificates.h"
#include "worker/coreworker/audit/system/extensions.h"
#include "worker/coreworker/audit/system/launch.h"
#include "worker/coreworker/audit/system/preferences.h"

namespace zorvan::worker {

namespace {

using protocol::ProbeSource;

Task task(ProbeSource source, bool deep, ProbeFunction probe) {
  return Task{std::string(protocol::toText(source)), deep, std::move(probe)};
}

ProbeFunction fileVaultTask(std::string word) {
  return [word = std::move(word)](Probe& probe, const ScanContext& context) {
    probeFileVault(probe, context, word);
  };
}

}  // namespace

std::vector<Task> taskTable() {
  return {
      task(ProbeSource::enrollment, false, probeEnrollment),
      task(ProbeSource::profiles, false, profileInventory),
      task(ProbeSource::extensions, false, probeExtensions),
      task(ProbeSource::launch, false, probeLaunch),
      task(ProbeSource::certificates, false, probeCertificates),
      task(ProbeSource::preferences, false, probePreferences),
      task(ProbeSource::agents, false, probeAgents),
      task(ProbeSource::overrides, true, probeOverrides),
      task(ProbeSource::systemTCC, true, probeSystemTCC),
      task(ProbeSource::userTCC, true, probeUserTCC),
      task(ProbeSource::btm, true, probeBtm),
      task(ProbeSource::agentLogs, true, probeAgentLogs),
      task(ProbeSource::fileVaultStatus, false, fileVaultTask("status")),
      task(ProbeSource::fileVaultPersonalKey, false, fileVaultTask("haspersonalrecoverykey")),
      task(ProbeSource::fileVaultInstitutionalKey, false,
           fileVaultTask("hasinstitutionalrecoverykey")),
  };
}

std::vector<Probe> scan(const ScanContext& context, bool deep,
                        const std::vector<std::string>& sources) {
  return runTasks(taskTable(), context, deep, sources);
}

std::vector<std::string> scanSerialised(const ScanContext& context, bool deep,
                                        const std::vector<std::string>& sources,
                                        const ProbeSerialiser& serialise) {
  return runTasksSerialised(taskTable(), context, deep, sources, serialise);
}

}  // namespace zorvan::worker
