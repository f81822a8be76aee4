// Generating a reference Mac (reference_mac/make_reference_mac.py) and scanning it through the
// harness, for the tests and the bench that need the worker's real answer. The including target
// defines ZORVAN_REFERENCE_MAC_SCRIPT, ZORVAN_SAMPLES and ZORVAN_HARNESS_BINARY.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "run_with_files.h"

namespace zorvan::testing {

// 2025-06-15 12:00:00 UTC: the reference Mac's clock.
inline constexpr std::int64_t kReferenceMacNow = 1749988800;

inline std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ReferenceMacScan {
  std::string failure;     // empty when generation and scan worked
  std::string answer;      // the harness's response line, as written
  std::string unanswered;  // the harness's list of commands without a canned answer
};

// Generates the "small" or "large" Mac into folder/mac and scans it with its own deep request.
// The harness inherits this process's environment unless `environment` is given.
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
  const int made =
      runWithFiles({python, ZORVAN_REFERENCE_MAC_SCRIPT, "--size", size, "--now",
                    std::to_string(kReferenceMacNow), "--samples", ZORVAN_SAMPLES, mac},
                   "/dev/null", folder + "/make.out", folder + "/make.err");
  if (made != 0) {
    scan.failure = "the reference Mac script failed: " + readWholeFile(folder + "/make.err");
    return scan;
  }
  const int scanned = runWithFiles({ZORVAN_HARNESS_BINARY, mac}, mac + "/request.json",
                                   folder + "/answer.json", folder + "/harness.err", environment);
  if (scanned != 0) {
    scan.failure = "the harness failed: " + readWholeFile(folder + "/harness.err");
    return scan;
  }
  scan.unanswered = readWholeFile(folder + "/harness.err");
  scan.answer = readWholeFile(folder + "/answer.json");
  return scan;
}

}  // namespace zorvan::testing
