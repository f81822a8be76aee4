// Runs under dbus-run-session (see CMakeLists.txt): the session bus is a private one, and the test
// plays the desktop portal on it.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QTest>

#include "app/shell/managers/AppearanceManager.h"
#include "app/shell/platform/PortalColorSchemeSource.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/tests/TestMain.h"

namespace zorvan::shell {
namespace {

// An upper bound only: each wait ends once its condition holds.
constexpr int kWaitMs = 5000;

// The part of the portal's Settings interface the source uses; Read answers like the real portal,
// with the value wrapped in a second variant.
class FakePortal final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  explicit FakePortal(quint32 scheme) : m_scheme(scheme) {}

 public slots:
  // Any other setting gets a NotFound D-Bus error; the empty return value is dropped because an
  // error reply was sent.
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    if (nameSpace != "org.freedesktop.appearance" || key != "color-scheme") {
      sendErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting");
      return {};
    }
    // The scheme is wrapped twice: a variant inside the variant that is returned.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme)));
  }

 private:
  quint32 m_scheme;
};

class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus: run under dbus-run-session";
    // Refuse to claim the portal's name on a bus that other programs use.
    for (const QString& name : bus.interface()->registeredServiceNames().value()) {
      ASSERT_TRUE(name.startsWith(':') || name == "org.freedesktop.DBus")
          << "the session bus is not private (found " << name.toStdString() << ")";
    }
  }

  void TearDown() override {
    if (m_portalBus.isConnected()) {
      m_portalBus.unregisterObject(PortalColorSchemeSource::kPath);
      m_portalBus.unregisterService(PortalColorSchemeSource::kService);
      QDBusConnection::disconnectFromBus(m_portalBus.name());
    }
    // The appearance manager sets the application palette, so it is restored for the tests that
    // follow.
    QGuiApplication::setPalette(testing::platformPaletteAtStart());
  }

  // The portal runs on a connection of its own, as another process would.
  void startPortal(quint32 scheme) {
    // A separate named connection, so the source's calls cross the bus.
    m_portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
    m_portal = std::make_unique<FakePortal>(scheme);
    ASSERT_TRUE(m_portalBus.registerObject(PortalColorSchemeSource::kPath, m_portal.get(),
                                           QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(m_portalBus.registerService(PortalColorSchemeSource::kService));
  }

  void announce(const QString& nameSpace, const QString& key, const QVariant& value) {
    QDBusMessage signal = QDBusMessage::createSignal(
        PortalColorSchemeSource::kPath, PortalColorSchemeSource::kInterface, "SettingChanged");
    // The value is wrapped once in a D-Bus variant, as a SettingChanged signal carries it.
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    ASSERT_TRUE(m_portalBus.send(signal));
  }

  QDBusConnection m_portalBus{QString()};
  std::unique_ptr<FakePortal> m_portal;
};

TEST_F(PortalTest, SystemAppearanceFollowsThePortalsColorScheme) {
  // 1 reads as dark; see the mapping test below.
  startPortal(1);
  PortalColorSchemeSource source(QDBusConnection::sessionBus());
  std::vector<std::optional<ColorScheme>> seen;
  QObject::connect(&source, &ColorSchemeSource::preferredSchemeChanged,
                   [&] { seen.push_back(source.preferredScheme()); });
  MemoryPreferences preferences;
  AppearanceManager manager(preferences, &source);
  // The first scheme arrives asynchronously, so the test waits for it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return manager.colorScheme() == ColorScheme::dark; }, kWaitMs));
  EXPECT_EQ(QGuiApplication::palette(), darkPalette());

  announce("org.freedesktop.appearance", "color-scheme", quint32(2));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return manager.colorScheme() == ColorScheme::light; }, kWaitMs));
  EXPECT_EQ(QGuiApplication::palette(), lightPalette());

  // Other settings are not the colour scheme; "no preference" returns to the platform palette.
  announce("org.freedesktop.appearance", "accent-color", quint32(1));
  announce("org.gnome.desktop.interface", "color-scheme", quint32(1));
  announce("org.freedesktop.appearance", "color-scheme", quint32(0));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return QGuiApplication::palette() == testing::platformPaletteAtStart(); }, kWaitMs));
  EXPECT_EQ(seen, (std::vector<std::optional<ColorScheme>>{ColorScheme::dark, ColorScheme::light,
                                                           std::nullopt}));
}

TEST_F(PortalTest, WithoutAPortalThereIsNoPreference) {
  // With no portal on the bus, the preference stays nullopt and no change is signalled within 300
  // ms.
  PortalColorSchemeSource source(QDBusConnection::sessionBus());
  int changes = 0;
  QObject::connect(&source, &ColorSchemeSource::preferredSchemeChanged, [&] { ++changes; });
  QTest::qWait(300);
  EXPECT_EQ(source.preferredScheme(), std::nullopt);
  EXPECT_EQ(changes, 0);
}

TEST(PortalColorScheme, ReadsOnlyTheKnownNumbers) {
  struct Case {
    QVariant value;
    std::optional<ColorScheme> scheme;
  };
  // Only an unsigned 32-bit 1 or 2 maps to a scheme, whether bare or inside one or two D-Bus
  // variants. A signed 1, a string, 0, 3 or an empty value all give nullopt.
  for (const Case& c : std::vector<Case>{
           {quint32(1), ColorScheme::dark},
           {quint32(2), ColorScheme::light},
           {quint32(0), std::nullopt},
           {quint32(3), std::nullopt},
           {qint32(1), std::nullopt},
           {QString("1"), std::nullopt},
           {QVariant::fromValue(QDBusVariant(quint32(1))), ColorScheme::dark},
           {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(quint32(2))))),
            ColorScheme::light},
           {QVariant(), std::nullopt},
       }) {
    // The type name identifies the case that failed.
    EXPECT_EQ(portalColorScheme(c.value), c.scheme) << c.value.typeName();
  }
}

}  // namespace
}  // namespace zorvan::shell

#include "PortalColorSchemeSourceTest.moc"
