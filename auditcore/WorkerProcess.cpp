#include "auditcore/WorkerProcess.h"

#include <signal.h>

#include "base/Process.h"

namespace zorvan::auditcore {

namespace {

// A worker that leaves without reading its request fails the write when it is gone before the
// request is in the pipe, and not when it goes a moment later: its own non-zero status is the
// one diagnosis of both. The end the run itself gave it is no status of its own.
bool endedWithFailure(const base::ProcessRun& ran) {
  if (!ran.exit || ran.exit->exited(0)) return false;
  return !(ran.exit->signalled && ran.exit->code == ran.terminatedBy);
}

}  // namespace

base::Result<WorkerProcess::Outcome, std::error_code> WorkerProcess::run(const Options& options,
                                                                         std::string_view input,
                                                                         std::stop_token stop) {
  if (!options.executable.is_absolute()) {
    return base::failure(std::make_error_code(std::errc::no_such_file_or_directory));
  }
  base::RunOptions run;
  run.launch.program = options.executable.string();
  run.launch.environment = {"HOME=" + options.home, "LANG=C"};
  run.launch.input = base::StreamTarget::pipe;
  run.launch.output = base::StreamTarget::pipe;
  run.launch.errors = base::StreamTarget::null;
  run.input = std::string(input);
  run.deadline = std::chrono::steady_clock::now() + options.timeout;
  run.grace = options.grace;
  run.outputCap = options.outputLimit;
  run.stopAtCap = true;
  auto ran = base::runProcess(run, std::move(stop));
  if (!ran) return base::failure(ran.error());

  Outcome outcome;
  if (ran->stopped) {
    outcome.kind = Outcome::Kind::stopped;
  } else if (ran->outputOverCap) {
    outcome.kind = Outcome::Kind::oversize;
  } else if (ran->error && !(ran->inputFailed && endedWithFailure(*ran))) {
    outcome.kind = Outcome::Kind::failed;
    outcome.error = ran->error;
  } else {
    outcome.kind = Outcome::Kind::finished;
    outcome.timedOut = ran->timedOut;
    const std::optional<base::ExitStatus>& exit = ran->exit;
    if (!outcome.timedOut) {
      outcome.status = exit ? exit->code : 0;
    } else if (exit && exit->code != 0) {
      outcome.status = exit->code;
    } else {
      outcome.status = exit ? SIGTERM : SIGKILL;
    }
    outcome.output = std::move(ran->output);
  }
  return outcome;
}

}  // namespace zorvan::auditcore
