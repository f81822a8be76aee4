#pragma once

// The settings window's host for tests: the activation policy in memory.

#include <vector>

#include "app/settings/window/SettingsWindowHost.h"

namespace zorvan::settings {

// Keeps the policy in memory and records every change asked for.
class MemorySettingsWindowHost final : public SettingsWindowHost {
 public:
  void setActivationPolicy(SettingsActivationPolicy policy) override {
    m_policy = policy;
    m_changes.push_back(policy);
  }
  SettingsActivationPolicy activationPolicy() const override { return m_policy; }

  const std::vector<SettingsActivationPolicy>& changes() const { return m_changes; }

 private:
  SettingsActivationPolicy m_policy = SettingsActivationPolicy::accessory;
  std::vector<SettingsActivationPolicy> m_changes;
};

}  // namespace zorvan::settings
