#include "worker/coreworker/audit/model/runner.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "base/Process.h"

namespace zorvan::worker {

namespace {

// How long the output streams may stay open after the program itself has ended.
constexpr auto kDrainGrace = std::chrono::milliseconds(1000);

constexpr std::array<std::string_view, 6> kDeniedWords = {
    "permission", "not permitted", "root", "authorized", "access denied", "unable to open database",
};

bool soundsDenied(const std::string& err, const std::string& out) {
  std::string text = err + out;
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::any_of(kDeniedWords.begin(), kDeniedWords.end(),
                     [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

RunResult notRun(Status status) {
  RunResult r;
  r.status = status;
  return r;
}

}  // namespace

RunResult SpawnRunner::run(const Deadline& deadline, Clock::duration limit,
                           const std::string& program, const std::vector<std::string>& args) const {
  const Clock::time_point until = deadline.within(limit);
  if (Clock::now() >= until) return notRun(Status::timeout);

  base::RunOptions options;
  options.launch.program = program;
  options.launch.arguments = args;
  options.launch.environment = {"LC_ALL=C", "LANG=C", "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                                "HOME=" + m_home};
  options.launch.output = base::StreamTarget::pipe;
  options.launch.errors = base::StreamTarget::pipe;
  // A tool past its limit is killed outright: it gets no grace to clean up, the scan waits for
  // nothing it started.
  options.deadline = until;
  options.grace = std::chrono::milliseconds(0);
  options.drainGrace = kDrainGrace;
  options.outputCap = kOutputCap;
  options.errorsCap = kOutputCap;
  auto ran = base::runProcess(options);
  if (!ran) {
    return notRun(ran.error() == std::errc::no_such_file_or_directory ? Status::missing
                                                                      : Status::error);
  }
  base::ProcessRun& run = *ran;

  RunResult result;
  result.exitCode = run.exit && !run.exit->signalled ? run.exit->code : -1;
  // A stream that could not be read to its end: held open past the drain grace, or a read error.
  const bool failed = run.streamsHeld || static_cast<bool>(run.error);
  if (run.timedOut || Clock::now() >= until) {
    result.status = Status::timeout;
  } else if (run.outputOverCap || run.errorsOverCap) {
    result.status = Status::limit;
  } else if (result.exitCode == 0 && !failed) {
    result.status = Status::ok;
    result.out = std::move(run.output);
    result.err = std::move(run.errors);
  } else {
    result.status = soundsDenied(run.errors, run.output) ? Status::denied : Status::error;
  }
  return result;
}

}  // namespace zorvan::worker
