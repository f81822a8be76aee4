/*
 * Checks that QuitSignals turns terminate, hangup and interrupt signals into quitRequested
 * emissions that arrive only when the event loop runs, never inside the handler. A burst raised in
 * one pass collapses into a single kLogOut request, and destroying the object puts the default
 * handlers back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdint>
#include <vector>

#include "app/desktop/QuitRules.h"
#include "app/desktop/QuitSignals.h"

namespace zorvan::desktop {
namespace {

// Reads the installed handler without changing it, because passing null as the new action makes
// sigaction only fill in the old one.
void (*currentHandler(int signal))(int) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

TEST(QuitSignals, SignalsBecomeOneLogOutRequestPerPassThenDefaultsReturn) {
  std::vector<std::uint32_t> requests;
  {
    QuitSignals quitSignals;
    ASSERT_TRUE(quitSignals.installed());
    QObject::connect(&quitSignals, &QuitSignals::quitRequested,
                     [&](std::uint32_t reason) { requests.push_back(reason); });
    // Four signals, including SIGTERM twice, are raised before any event processing, yet the next
    // expectation wants exactly one request from the pass.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGTERM}) std::raise(signal);
    EXPECT_TRUE(requests.empty()) << "never inside the handler";
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, std::vector<std::uint32_t>{kLogOut});
    // A signal raised after the pass has run counts as new, so it produces a second request.
    std::raise(SIGTERM);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, (std::vector<std::uint32_t>{kLogOut, kLogOut}));
  }
  // quitSignals was destroyed at the end of the block above, so every handler it took over must be
  // back to SIG_DFL.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) EXPECT_EQ(currentHandler(signal), SIG_DFL);
}

}  // namespace
}  // namespace zorvan::desktop
