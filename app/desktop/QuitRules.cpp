#include "app/desktop/QuitRules.h"

#include <algorithm>

namespace zorvan::desktop {

bool isSessionEndingReason(std::optional<std::uint32_t> reason) {
  return reason && std::ranges::find(kSessionEndingReasons, *reason) != kSessionEndingReasons.end();
}

QuitVerdict judgeQuitRequest(const QuitRequest& request) {
  if (request.quitRequestedFromMenu || request.systemPowerOffRequested ||
      isSessionEndingReason(request.reason)) {
    return QuitVerdict::honour;
  }
  // A refusal undoes one step of "being a window application" at a time, so that a stray quit
  // from the keyboard closes the settings window instead of the whole process.
  if (!request.hasController) return QuitVerdict::refuse;
  if (request.settingsWindowOpen) return QuitVerdict::refuseClosingSettings;
  if (request.policy == ActivationPolicy::regular) return QuitVerdict::refuseReturningToAccessory;
  return QuitVerdict::refuse;
}

}  // namespace zorvan::desktop
