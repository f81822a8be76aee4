// Generating a reference Mac (reference_mac/make_reference_mac.py) and scanning it through the
// harness, for the tests and the bench that need the worker's real answer. The including target
// defines ZORVAN_REFERENCE_MAC_SCRIPT, ZORVAN_SAMPLES and ZORVAN_HARNESS_BINARY.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Process.h"

extern char** environ;

namespace zorvan::testing {

// 2025-06-15 12:00:00 UTC: the reference Mac's clock.
inline constexpr std::int64_t kReferenceMacNow = 1749988800;

// Empty when the file cannot be read. Copied buffer by buffer: one character at a time, the
// sanitizer build's 50 MiB program takes seconds.
inline std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return std::move(bytes).str();
}

struct ReferenceMacScan {
  std::string failure;     // empty when generation and scan worked
  std::string answer;      // the harness's response line, as written
  std::string unanswered;  // the harness's list of commands without a canned answer
};

// Runs argv[0] (an absolute path) with `input` on standard input and this process's environment,
// or else `environment`; its output and error, or a failure text.
inline base::ProcessRun runTool(const std::vector<std::string>& argv, const std::string& input,
                                const std::optional<std::vector<std::string>>& environment,
                                std::string& failure) {
  base::RunOptions options;
  options.launch.program = argv[0];
  options.launch.arguments.assign(argv.begin() + 1, argv.end());
  if (environment) {
    options.launch.environment = *environment;
  } else {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      options.launch.environment.emplace_back(*entry);
    }
  }
  options.launch.input = base::StreamTarget::pipe;
  options.launch.errors = base::StreamTarget::pipe;
  options.input = input;
  options.outputCap = options.errorsCap = 256 << 20;
  auto run = base::runProcess(options);
  if (!run) {
    failure = argv[0] + " did not start: " + run.error().message();
    return {};
  }
  if (!run->exit || !run->exit->exited(0)) failure = argv[0] + " failed: " + run->errors;
  return std::move(*run);
}

// Generates the "small" or "large" Mac into folder/mac and scans it with its own deep request.
// The generator and the harness inherit this process's environment unless `environment` is given
// (the Mac's log files hold local times, so the time zone shapes the Mac as well as the answer).
inline ReferenceMacScan scanReferenceMac(
    const std::string& size, const std::string& folder,
    const std::optional<std::vector<std::string>>& environment = std::nullopt) {
  ReferenceMacScan scan;
  const std::string python = "/usr/bin/python3";
  if (::access(python.c_str(), X_OK) != 0) {
    scan.failure = python + " is missing: install the package python3";
    return scan;
  }
  const std::string mac = folder + "/mac";
  runTool({python, ZORVAN_REFERENCE_MAC_SCRIPT, "--size", size, "--now",
           std::to_string(kReferenceMacNow), "--samples", ZORVAN_SAMPLES, mac},
          "", environment, scan.failure);
  if (!scan.failure.empty()) return scan;
  base::ProcessRun harness =
      runTool({ZORVAN_HARNESS_BINARY, mac}, readWholeFile(mac + "/request.json"), environment,
              scan.failure);
  scan.answer = std::move(harness.output);
  scan.unanswered = std::move(harness.errors);
  return scan;
}

}  // namespace zorvan::testing
