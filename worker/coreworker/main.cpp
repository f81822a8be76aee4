// zorvan-core: answers one scan request on standard input with one response line on standard
// output. It keeps no state between runs. Its built-in rules are tables checked when it was built
// (make_rule_tables), so it has nothing to report on standard error.
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "worker/coreworker/audit/activity/event_time.h"
#include "worker/coreworker/audit/model/builtin_rules.h"
#include "worker/coreworker/audit/model/heap.h"
#include "worker/coreworker/audit/system/user_name.h"
#include "worker/coreworker/exchange.h"

int main() {
  using namespace zorvan::worker;
  // A tool that closes its end early must not take the worker down with it; children get the
  // default action back from the runner.
  std::signal(SIGPIPE, SIG_IGN);
  pinLocalTimeZone();  // before the probe threads start
  mapLargeBlocksApart();

  const char* home = std::getenv("HOME");
  Host host;
  host.home = home ? home : "";
  host.user = currentAccountName;
  const SpawnRunner runner(host.home);
  host.runner = &runner;

  return runCore(builtInRuleTables(), STDIN_FILENO, STDOUT_FILENO, host);
}
