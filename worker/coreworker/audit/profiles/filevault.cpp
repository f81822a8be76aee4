#include "worker/coreworker/audit/profiles/filevault.h"

#include "worker/coreworker/audit/model/command.h"
#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {

void fileVault(Probe& probe, std::string_view word, std::string_view text) {
  if (probe.status != Status::ok) return;
  const std::string answer = asciiLower(trimAsciiSpace(text));
  std::string state;
  if (answer.find("root access") != std::string::npos) {
    probe.status = Status::denied;
    ++probe.errors;
    return;
  }
  if (answer.find("in progress") != std::string::npos) {
    state = "pending";
  } else if (answer.starts_with("filevault is on") || answer == "true") {
    state = "yes";
  } else if (answer.starts_with("filevault is off") || answer == "false") {
    state = "no";
  } else {
    probe.invalid();
    return;
  }
  probe.add({.category = "disk", .kind = word, .key = word, .state = state});
}

void probeFileVault(Probe& probe, const ScanContext& context, const std::string& word) {
  const std::string out = cmd(probe, context.host, context.deadline, "/usr/bin/fdesetup", {word});
  fileVault(probe, word, out);
}

}  // namespace zorvan::worker
