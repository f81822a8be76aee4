// Plays systemd-logind on a private session bus (the layer takes the bus as a parameter).

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <string>
#include <vector>

#include "app/shell/platform/LogindPowerEvents.h"
#include "app/shell/tests/dbus/PrivateBus.h"

namespace zorvan::shell {
namespace {

using Events = LogindPowerEvents;

class PowerBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::expectPrivateSessionBus();
    // fake-logind owns logind's service name; the impostor is a second connection that owns
    // nothing.
    m_logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-logind");
    ASSERT_TRUE(m_logind.registerService(Events::kService));
    m_impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "impostor");
    ASSERT_TRUE(m_impostor.isConnected());
  }

  void TearDown() override {
    // Releasing the name lets the next test claim it.
    m_logind.unregisterService(Events::kService);
    QDBusConnection::disconnectFromBus(m_logind.name());
    QDBusConnection::disconnectFromBus(m_impostor.name());
  }

  // Each signal carries a single bool. An ASSERT failure here leaves only this helper.
  static void send(QDBusConnection& from, const char* name, bool starting) {
    QDBusMessage signal = QDBusMessage::createSignal(Events::kPath, Events::kInterface, name);
    signal << starting;
    ASSERT_TRUE(from.send(signal));
  }

  QDBusConnection m_logind{QString()};
  QDBusConnection m_impostor{QString()};
};

TEST_F(PowerBusTest, OnlyWakeAndAnnouncedPowerOffFromLogindCount) {
  Events events(QDBusConnection::sessionBus());
  ASSERT_TRUE(events.listening());
  std::vector<std::string> seen;
  QObject::connect(&events, &PowerEvents::didWake, [&] { seen.push_back("wake"); });
  QObject::connect(&events, &PowerEvents::willPowerOff, [&] { seen.push_back("power-off"); });
  struct Case {
    const char* signal;
    bool starting;
    std::vector<std::string> expected;
  };
  // Only PrepareForSleep with false (a wake) and PrepareForShutdown with true (an announced
  // power-off) raise events; the opposite values raise nothing.
  const std::vector<Case> cases = {
      {"PrepareForSleep", true, {}},
      {"PrepareForSleep", false, {"wake"}},
      {"PrepareForShutdown", true, {"power-off"}},
      {"PrepareForShutdown", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.signal) + (c.starting ? " true" : " false"));
    seen.clear();
    // The same signal from a connection that does not own the name first: never delivered.
    send(m_impostor, c.signal, !c.starting);
    // The impostor sends both values, so anything let through from a non-owner would add an event.
    send(m_impostor, c.signal, c.starting);
    send(m_logind, c.signal, c.starting);
    // A wake from logind marks the end of what was sent before it.
    send(m_logind, "PrepareForSleep", false);
    std::vector<std::string> expected = c.expected;
    expected.push_back("wake");
    // After the expected count is reached, 100 ms more lets any extra late event show up in the
    // comparison.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() >= expected.size(); }, 10'000));
    QTest::qWait(100);
    EXPECT_EQ(seen, expected);
  }
}

TEST(PowerEventsWithoutABus, NoBusGivesNoEventsAndNoError) {
  // A connection name that was never opened leaves the events not listening, with no error raised.
  Events events(QDBusConnection(QStringLiteral("no-such-connection")));
  EXPECT_FALSE(events.listening());
}

}  // namespace
}  // namespace zorvan::shell
