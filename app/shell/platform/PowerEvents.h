#pragma once

// The system's power transitions the application reacts to: waking from sleep (a "wake" scan) and
// an announced power-off (every later quit request is honoured). Implementations:
// LogindPowerEvents (systemd-logind over D-Bus, this folder) and the in-memory MemoryPowerEvents
// (testing/).
//
// Signals are emitted on the main thread, from the event loop. Where the system offers no such
// events (no system bus, no logind) nothing is ever emitted and nothing fails. Main thread only.

#include <QObject>

namespace zorvan::shell {

class PowerEvents : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  // The system has woken from sleep.
  void didWake();
  // The system is about to power off, restart or end the session's machine.
  void willPowerOff();
};

}  // namespace zorvan::shell
