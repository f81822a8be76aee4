#pragma once

// What the settings window changes in the application around it: the activation policy.
//
// While the settings window is up the application runs like a window application (regular);
// otherwise it is only its tray item (accessory). Linux has no Dock, so the policy is a value the
// desktop layer keeps (its quit rules read it); the desktop layer implements this interface, and
// MemorySettingsWindowHost (testing/) stands in for it in tests.
//
// activationPolicy() reads the policy back after a change; its raw value (0 regular, 1 accessory)
// is what the window's "settings.open" and "settings.close" events record as "mode".
//
// Main thread only.

#include <cstdint>

namespace zorvan::settings {

enum class SettingsActivationPolicy : std::int64_t { regular = 0, accessory = 1 };

class SettingsWindowHost {
 public:
  virtual ~SettingsWindowHost() = default;

  virtual void setActivationPolicy(SettingsActivationPolicy policy) = 0;
  virtual SettingsActivationPolicy activationPolicy() const = 0;
};

}  // namespace zorvan::settings
