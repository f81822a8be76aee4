#pragma once

// Power events from systemd-logind: PrepareForSleep(false) → didWake, PrepareForShutdown(true) →
// willPowerOff; the other halves of those signals are ignored. Only signals sent by the current
// owner of "org.freedesktop.login1" count (the bus and Qt both match on the owner), so another
// program on the bus cannot fake them.
//
// The bus is a parameter (the system bus in the application, a private bus in tests). A bus
// that is not connected gives no events and no error. Main thread only.

#include <QDBusConnection>

#include "app/shell/platform/PowerEvents.h"

namespace zorvan::shell {

class LogindPowerEvents final : public PowerEvents {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.login1";
  static constexpr const char* kPath = "/org/freedesktop/login1";
  static constexpr const char* kInterface = "org.freedesktop.login1.Manager";

  explicit LogindPowerEvents(QDBusConnection bus, QObject* parent = nullptr);
  ~LogindPowerEvents() override;

  // Whether the signals are subscribed to (false without a bus).
  bool listening() const { return m_listening; }

 private slots:
  void onPrepareForSleep(bool starting);
  void onPrepareForShutdown(bool starting);

 private:
  QDBusConnection m_bus;
  bool m_listening = false;
};

}  // namespace zorvan::shell
