#pragma once

#include "app/shell/platform/PowerEvents.h"

namespace zorvan::shell {

// The fake for tests: the test announces the transitions.
class MemoryPowerEvents final : public PowerEvents {
  Q_OBJECT

 public:
  using PowerEvents::PowerEvents;

  void announceWake() { emit didWake(); }
  void announcePowerOff() { emit willPowerOff(); }
};

}  // namespace zorvan::shell
