/*
 * Checks judgeQuitRequest against tables of QuitRequest values. A session-ending reason is always
 * honoured, and so is any request after the menu flag or an announced power-off. Any other request
 * is refused, and each refusal names one step to undo: close the settings window first, then
 * return to the accessory policy, then a plain refusal. isSessionEndingReason is also checked so
 * that it accepts only the listed codes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/desktop/QuitRules.h"

namespace zorvan::desktop {
namespace {

constexpr std::uint32_t kQuit = 0x71756974;  // 'quit': an ordinary quit, not a session's end

// Every session-ending reason is tried with both window states, open settings with the regular
// policy and closed settings with the accessory policy. Each pair must be honoured, so the verdict
// never depends on the windows.
TEST(QuitRules, TheSixSessionEndingReasonsAreHonouredWhateverTheWindows) {
  for (const std::uint32_t reason : kSessionEndingReasons) {
    for (const bool settingsOpen : {false, true}) {
      QuitRequest request;
      request.reason = reason;
      request.hasController = true;
      request.settingsWindowOpen = settingsOpen;
      request.policy = settingsOpen ? ActivationPolicy::regular : ActivationPolicy::accessory;
      EXPECT_EQ(judgeQuitRequest(request), QuitVerdict::honour) << std::hex << reason;
    }
  }
  // Only these six codes: their byte-swapped forms and their neighbours are other codes.
  for (const std::uint32_t reason : kSessionEndingReasons) {
    // A byte-swapped code and the next higher value must both be rejected. A reason read in the
    // wrong byte order therefore does not count as a session's end.
    EXPECT_FALSE(isSessionEndingReason(__builtin_bswap32(reason))) << std::hex << reason;
    EXPECT_FALSE(isSessionEndingReason(reason + 1)) << std::hex << reason;
  }
}

TEST(QuitRules, ARefusalUndoesOneStepOfTheWindowState) {
  struct Case {
    std::optional<std::uint32_t> reason;
    bool hasController;
    bool settingsOpen;
    ActivationPolicy policy;
    QuitVerdict verdict;
  };
  // Reason none, 0 and kQuit are all treated alike. With a controller, open settings is undone
  // before the regular policy, and an accessory app with closed settings gets a plain refusal.
  // Without a controller every case is a plain refusal, even with the settings flag set.
  const std::vector<Case> cases = {
      {std::nullopt, true, true, ActivationPolicy::regular, QuitVerdict::refuseClosingSettings},
      {kQuit, true, true, ActivationPolicy::regular, QuitVerdict::refuseClosingSettings},
      {0, true, false, ActivationPolicy::regular, QuitVerdict::refuseReturningToAccessory},
      {kQuit, true, false, ActivationPolicy::accessory, QuitVerdict::refuse},
      {std::nullopt, true, false, ActivationPolicy::accessory, QuitVerdict::refuse},
      // Before launching finished there is nothing to close or return from.
      {std::nullopt, false, false, ActivationPolicy::regular, QuitVerdict::refuse},
      {0x12345678, false, true, ActivationPolicy::regular, QuitVerdict::refuse},
  };
  for (const Case& c : cases) {
    QuitRequest request;
    request.reason = c.reason;
    request.hasController = c.hasController;
    request.settingsWindowOpen = c.settingsOpen;
    request.policy = c.policy;
    EXPECT_EQ(judgeQuitRequest(request), c.verdict)
        << "reason " << std::hex << c.reason.value_or(0xFFFFFFFF) << " controller "
        << c.hasController << " settings " << c.settingsOpen;
  }
}

// Runs every mix of the menu flag and a power-off, except the one where both are off, against
// three reasons and both controller states. All of them must be honoured, even with no controller
// and with open settings.
TEST(QuitRules, AfterTheMenuFlagOrAPowerOffEveryRequestIsHonoured) {
  for (const bool menu : {false, true}) {
    for (const bool powerOff : {false, true}) {
      // Both flags off is the refusal case, which the previous test covers.
      if (!menu && !powerOff) continue;
      for (const std::optional<std::uint32_t> reason :
           {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{0},
            std::optional<std::uint32_t>{kQuit}}) {
        for (const bool hasController : {false, true}) {
          QuitRequest request;
          request.quitRequestedFromMenu = menu;
          request.systemPowerOffRequested = powerOff;
          request.reason = reason;
          request.hasController = hasController;
          request.settingsWindowOpen = hasController;
          EXPECT_EQ(judgeQuitRequest(request), QuitVerdict::honour)
              << menu << powerOff << hasController;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zorvan::desktop
