// The headless diagnostics run of the built Zorvan.app ("Zorvan --diagnostics": process start,
// scratch folder, worker run, answer checks, recording into a throwaway history in memory, the
// diagnostics document with its event-log excerpt and report) against one bare scan of the same
// machine by the app's own zorvan-core (the request written to it directly, its answer read).
//
// Both run alternately, each with a fresh HOME, so neither warms the other's files; the headline
// is the ratio of the medians (goal: at most 1.3). Quick by default (5 rounds); pass a number of
// rounds for more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Process.h"
#include "base/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContents = fs::path(ZORVAN_APP_FOLDER) / "Contents/MacOS";

// Wall seconds of one run; exits the bench when the program fails.
double timed(const zorvan::base::RunOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  const auto run = zorvan::base::runProcess(options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!run || run->error || !run->exit || !run->exit->exited(0) || run->output.empty()) {
    std::fprintf(stderr, "%s failed\n", options.launch.program.c_str());
    std::exit(1);
  }
  return seconds;
}

double headlessRun() {
  zorvan::testing::TempFolder home;
  const fs::path tmp = home / "tmp";
  fs::create_directory(tmp);
  zorvan::base::RunOptions options;
  options.launch.program = (kContents / "Zorvan").string();
  options.launch.arguments = {"--diagnostics"};
  options.launch.environment = {"HOME=" + home.path().string(), "TMPDIR=" + tmp.string(), "LANG=C"};
  options.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  return timed(options);
}

double bareScan() {
  zorvan::testing::TempFolder home;
  zorvan::base::RunOptions options;
  options.launch.program = (kContents / "zorvan-core").string();
  options.launch.input = zorvan::base::StreamTarget::pipe;
  options.launch.environment = {"HOME=" + home.path().string(), "LANG=C"};
  options.input = R"({"jsonrpc":"2.0","id":1,"method":"scan","params":{"deep":false}})";
  options.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  return timed(options);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<double> headless;
  std::vector<double> bare;
  // One unmeasured round of each, so that the first measured one does not pay for cold caches.
  headlessRun();
  bareScan();
  for (int round = 0; round < rounds; ++round) {
    headless.push_back(headlessRun());
    bare.push_back(bareScan());
  }
  const double headlessMedian = median(headless);
  const double bareMedian = median(bare);
  std::printf("headless run (Zorvan --diagnostics): median %.1f ms over %d rounds\n",
              1e3 * headlessMedian, rounds);
  std::printf("bare worker scan (zorvan-core):      median %.1f ms over %d rounds\n",
              1e3 * bareMedian, rounds);
  std::printf("desktop ratio %.2f\n", headlessMedian / bareMedian);
  return 0;
}
