/*
 * Subscribes to logind's PrepareForSleep and PrepareForShutdown signals on the given bus when
 * constructed and unsubscribes when destroyed. Each signal's boolean is turned into at most one
 * PowerEvents signal.
 */
#include "app/shell/platform/LogindPowerEvents.h"

namespace zorvan::shell {

LogindPowerEvents::LogindPowerEvents(QDBusConnection bus, QObject* parent)
    : PowerEvents(parent), m_bus(std::move(bus)) {
  if (!m_bus.isConnected()) return;
  // Naming the service makes the match rule carry sender=org.freedesktop.login1, and Qt delivers
  // only what the name's current owner sent.
  const bool sleep = m_bus.connect(kService, kPath, kInterface, "PrepareForSleep", this,
                                   SLOT(onPrepareForSleep(bool)));
  const bool shutdown = m_bus.connect(kService, kPath, kInterface, "PrepareForShutdown", this,
                                      SLOT(onPrepareForShutdown(bool)));
  // listening() is true only when both subscriptions succeeded; one that succeeded alone stays
  // connected and still delivers its signal.
  m_listening = sleep && shutdown;
}

LogindPowerEvents::~LogindPowerEvents() {
  if (!m_bus.isConnected()) return;
  m_bus.disconnect(kService, kPath, kInterface, "PrepareForSleep", this,
                   SLOT(onPrepareForSleep(bool)));
  m_bus.disconnect(kService, kPath, kInterface, "PrepareForShutdown", this,
                   SLOT(onPrepareForShutdown(bool)));
}

void LogindPowerEvents::onPrepareForSleep(bool starting) {
  // false marks the end of a sleep, that is, the wake; the true sent before sleeping is ignored.
  if (!starting) emit didWake();
}

void LogindPowerEvents::onPrepareForShutdown(bool starting) {
  if (starting) emit willPowerOff();
}

}  // namespace zorvan::shell
