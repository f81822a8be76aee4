// Which quit requests end the process. The application lives in the tray: most requests are
// refused, and the process ends only after the tray's Quit, an update relaunch (both set the
// process-wide quitRequestedFromMenu flag), an announced power-off, or a request that carries one
// of the six session-ending reasons below. Everything here is a pure function of its arguments.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zorvan::desktop {

// Regular: the settings window is up and the application shows like a window application;
// accessory: only the tray item. The raw values are the ones logged.
enum class ActivationPolicy : std::int64_t { regular = 0, accessory = 1 };

// Quit reasons as 32-bit four-character codes. On Linux the end of the session (SIGTERM, SIGHUP)
// and SIGINT arrive as kLogOut.
inline constexpr std::uint32_t kLogOut = 0x6C6F676F;                // 'logo'
inline constexpr std::uint32_t kLogOutWithoutConfirm = 0x726C676F;  // 'rlgo'
inline constexpr std::uint32_t kRestart = 0x72657374;               // 'rest'
inline constexpr std::uint32_t kRestartFromDialog = 0x72727374;     // 'rrst'
inline constexpr std::uint32_t kShutDown = 0x73687574;              // 'shut'
inline constexpr std::uint32_t kShutDownFromDialog = 0x7273646E;    // 'rsdn'
inline constexpr std::array<std::uint32_t, 6> kSessionEndingReasons = {
    kLogOut, kLogOutWithoutConfirm, kRestart, kRestartFromDialog, kShutDown, kShutDownFromDialog};

struct QuitRequest {
  bool quitRequestedFromMenu = false;
  bool systemPowerOffRequested = false;
  // None: the request carries no reason (a quit from another program, a script, Qt itself).
  std::optional<std::uint32_t> reason;
  // Whether launching has finished and the tray controller exists.
  bool hasController = false;
  // Whether the controller holds a settings window that exists.
  bool settingsWindowOpen = false;
  ActivationPolicy policy = ActivationPolicy::accessory;
};

enum class QuitVerdict {
  // Run the stop sequence (when there is a controller), then end the event loop with status 0.
  honour,
  // Refused; close the settings window.
  refuseClosingSettings,
  // Refused; go back to the accessory policy.
  refuseReturningToAccessory,
  // Refused; change nothing.
  refuse,
};

bool isSessionEndingReason(std::optional<std::uint32_t> reason);

QuitVerdict judgeQuitRequest(const QuitRequest& request);

}  // namespace zorvan::desktop
