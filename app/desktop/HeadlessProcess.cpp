#include "app/desktop/HeadlessProcess.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "app/desktop/DiagnosticsRun.h"
#include "app/desktop/DocumentWriter.h"
#include "app/desktop/RunControl.h"
#include "contracts/AppLogger.h"

namespace zorvan::desktop {

namespace {

sigset_t quitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void runHeadlessProcess(const StandardDescriptors& descriptors) {
  const sigset_t quit = quitSignals();
  ::pthread_sigmask(SIG_BLOCK, &quit, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  // This function never returns, so what the waiting thread refers to lives until the process
  // ends. The run keeps the calling thread, which is running already, rather than wait for a new
  // one to be scheduled; a signal sent before the waiting thread gets its turn stays pending for
  // it, since every thread blocks it.
  RunControl control;
  std::thread waiter([&control, quit] {
    for (;;) {
      int signal = 0;
      if (::sigwait(&quit, &signal) != 0) continue;
      if (control.stop(signal)) std::_Exit(kExitSignalBase + signal);
    }
  });
  waiter.detach();

  DescriptorChannel output(STDOUT_FILENO, descriptors.outputClosed());
  std::exit(runDiagnostics({.logger = contracts::AppLogger::shared(),
                            .output = output,
                            .control = control,
                            .worker = std::nullopt,
                            .temporaryRoot = std::nullopt,
                            .makeDocument = {}}));
}

}  // namespace zorvan::desktop
