// zorvan-core-harness: the worker's whole request -> response path on a fixture Mac made by
// reference_mac/make_reference_mac.py. Test-only; never installed.
//
// Usage: zorvan-core-harness FIXTURE
// Reads FIXTURE/host.json ({"root", "home", "user", "now"}; paths relative to FIXTURE) and
// FIXTURE/tools.json, then answers one request on standard input with one response line on
// standard output, exactly as zorvan-core does, with the host's file system rooted at the
// fixture, the wall clock fixed at "now" and the tools answered by FixtureRunner. Command lines
// that found no answer are listed on standard error, one per line. Exit status: that of the
// worker, or 64 when the fixture cannot be read.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "worker/coreworker/audit/activity/event_time.h"
#include "worker/coreworker/audit/model/builtin_rules.h"
#include "worker/coreworker/audit/model/heap.h"
#include "worker/coreworker/exchange.h"
#include "worker/tests/harness/fixture_runner.h"

namespace {

constexpr int kUsage = 64;

int usage(const std::string& message) {
  std::fprintf(stderr, "zorvan-core-harness: %s\n", message.c_str());
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zorvan::worker;
  std::signal(SIGPIPE, SIG_IGN);
  pinLocalTimeZone();  // before the probe threads start
  mapLargeBlocksApart();
  if (argc != 2) return usage("usage: zorvan-core-harness FIXTURE");

  char* resolved = ::realpath(argv[1], nullptr);
  if (resolved == nullptr) return usage(std::string("no fixture at ") + argv[1]);
  const std::string folder = resolved;
  std::free(resolved);

  std::ifstream in(folder + "/host.json");
  const auto facts = nlohmann::json::parse(
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), nullptr,
      false);
  if (!facts.is_object() || !facts.contains("root") || !facts["root"].is_string() ||
      !facts.contains("home") || !facts["home"].is_string() || !facts.contains("user") ||
      !facts["user"].is_string() || !facts.contains("now") || !facts["now"].is_number_integer()) {
    return usage("unreadable " + folder + "/host.json");
  }

  Host host;
  host.root = folder + "/" + facts["root"].get<std::string>();
  host.home = folder + "/" + facts["home"].get<std::string>();
  host.user = [user = facts["user"].get<std::string>()] { return user; };
  const std::chrono::system_clock::time_point now{
      std::chrono::seconds(facts["now"].get<std::int64_t>())};
  host.now = [now] { return now; };

  auto runner = FixtureRunner::load(folder, host.root, host.home);
  if (!runner) return usage(runner.error());
  host.runner = runner->get();

  const int status = runCore(builtInRuleTables(), STDIN_FILENO, STDOUT_FILENO, host);
  for (const std::string& line : (*runner)->unanswered()) {
    std::fprintf(stderr, "unanswered: %s\n", line.c_str());
  }
  return status;
}
