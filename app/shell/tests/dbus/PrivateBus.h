#pragma once

// For the tests that play a system service on the session bus: they run under dbus-run-session
// (see CMakeLists.txt), and refuse to claim a well-known name on a bus that others use.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace zorvan::shell::testing {

inline void expectPrivateSessionBus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected()) << "no session bus: run under dbus-run-session";
  for (const QString& name : bus.interface()->registeredServiceNames().value()) {
    ASSERT_TRUE(name.startsWith(':') || name == "org.freedesktop.DBus")
        << "the session bus is not private (found " << name.toStdString() << ")";
  }
}

}  // namespace zorvan::shell::testing
