// The application's activation policy on a desktop without a Dock: a plain value of this layer.
// Regular while the settings window is up, accessory (only the tray item) otherwise. The settings
// window sets it and logs it; the quit rules read it. Main thread only.
#pragma once

#include "app/desktop/QuitRules.h"

namespace zorvan::desktop {

class ActivationState {
 public:
  ActivationPolicy policy() const { return m_policy; }
  void setPolicy(ActivationPolicy policy) { m_policy = policy; }

 private:
  ActivationPolicy m_policy = ActivationPolicy::accessory;
};

}  // namespace zorvan::desktop
