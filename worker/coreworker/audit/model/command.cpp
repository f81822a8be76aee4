#include "worker/coreworker/audit/model/command.h"

namespace zorvan::worker {

std::string cmd(Probe& probe, const Host& host, const Deadline& deadline,
                const std::string& program, const std::vector<std::string>& args) {
  RunResult run;
  run.status = Status::missing;
  if (host.runner != nullptr) run = host.runner->run(deadline, kCommandLimit, program, args);

  probe.status = run.status;
  probe.exit = run.exitCode;
  probe.bytes += static_cast<std::int64_t>(run.out.size());
  if (run.status == Status::ok) {
    probe.read += 1;
  } else {
    probe.errors += 1;
    probe.count("cmd_" + std::string(protocol::toText(run.status)));
  }
  return std::move(run.out);
}

}  // namespace zorvan::worker
