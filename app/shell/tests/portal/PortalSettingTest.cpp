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
#include "app/shell/platform/PortalReduceMotion.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/tests/TestMain.h"

namespace zorvan::shell {
namespace {

// Tests the portal-backed colour scheme and reduce-motion sources against a fake portal on a
// private session bus, along with the pure parsers they use. Most fixture tests call startPortal
// to put a FakePortal under the portal's service name and path on a connection of its own. They
// then build the sources, and sometimes an AppearanceManager, on the shared session connection.
// announce() emits SettingChanged signals that the sources should follow or ignore. SetUp refuses
// to run on a bus that other programs use, and TearDown removes the portal and restores the
// starting palette, so each test starts with no portal and the platform palette. Every wait gives
// up after kWaitMs.
constexpr int kWaitMs = 5000;

// The part of the portal's Settings interface the sources use; Read answers like the real portal,
// with the value wrapped in a second variant. The animation setting is offered only when given,
// as only portals backed by the GNOME settings have it.
class FakePortal final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  FakePortal(quint32 scheme, std::optional<bool> animations)
      : m_scheme(scheme), m_animations(animations) {}

 public slots:
  // Each answer is wrapped twice: the outer QDBusVariant becomes the reply's variant argument, and
  // the inner one is the nesting the sources must unwrap. Any other namespace or key, or
  // enable-animations when m_animations is empty, gets a NotFound error reply, and the empty value
  // returned afterwards is not sent.
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    if (nameSpace == "org.freedesktop.appearance" && key == "color-scheme") {
      // The scheme is sent as an unsigned 32-bit number, the only type the parser accepts.
      return QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme)));
    }
    if (nameSpace == "org.gnome.desktop.interface" && key == "enable-animations" && m_animations) {
      return QDBusVariant(QVariant::fromValue(QDBusVariant(*m_animations)));
    }
    sendErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting");
    return {};
  }

 private:
  quint32 m_scheme;
  // Empty means the portal does not offer enable-animations at all, which differs from offering
  // true.
  std::optional<bool> m_animations;
};

class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus: run under dbus-run-session";
    // Refuse to claim the portal's name on a bus that other programs use.
    for (const QString& name : bus.interface()->registeredServiceNames().value()) {
      // Unique connection names begin with ':', and the daemon owns org.freedesktop.DBus, so any
      // other name belongs to another program.
      ASSERT_TRUE(name.startsWith(':') || name == "org.freedesktop.DBus")
          << "the session bus is not private (found " << name.toStdString() << ")";
    }
  }

  void TearDown() override {
    if (m_portalBus.isConnected()) {
      m_portalBus.unregisterObject(PortalColorSchemeSource::kPath);
      m_portalBus.unregisterService(PortalColorSchemeSource::kService);
      // Dropping the named connection matters because connectToBus under an existing name returns
      // that connection, old registrations included.
      QDBusConnection::disconnectFromBus(m_portalBus.name());
    }
    // AppearanceManager sets the application palette, and that change would otherwise leak into
    // the next test.
    QGuiApplication::setPalette(testing::platformPaletteAtStart());
  }

  // The portal runs on a connection of its own, as another process would.
  void startPortal(quint32 scheme, std::optional<bool> animations = std::nullopt) {
    // The connection is separate from sessionBus(), so the sources' calls and the signals really
    // cross the bus.
    m_portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
    m_portal = std::make_unique<FakePortal>(scheme, animations);
    // ExportAllSlots publishes Read under the interface named in the class info.
    ASSERT_TRUE(m_portalBus.registerObject(PortalColorSchemeSource::kPath, m_portal.get(),
                                           QDBusConnection::ExportAllSlots));
    // The name is claimed only after the object is in place, so a call sent to the name always
    // finds Read.
    ASSERT_TRUE(m_portalBus.registerService(PortalColorSchemeSource::kService));
  }

  void announce(const QString& nameSpace, const QString& key, const QVariant& value) {
    QDBusMessage signal = QDBusMessage::createSignal(
        PortalColorSchemeSource::kPath, PortalColorSchemeSource::kInterface, "SettingChanged");
    // Unlike Read's reply, the signal's value is wrapped in a variant once.
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    ASSERT_TRUE(m_portalBus.send(signal));
  }

  // It starts as an unconnected connection with an empty name, which is why TearDown checks
  // isConnected().
  QDBusConnection m_portalBus{QString()};
  std::unique_ptr<FakePortal> m_portal;
};

TEST_F(PortalTest, SystemAppearanceFollowsThePortalsColorScheme) {
  // In the parser cases below, 1 reads as dark, 2 as light and 0 as no preference.
  startPortal(1);
  PortalColorSchemeSource source(QDBusConnection::sessionBus());
  std::vector<std::optional<ColorScheme>> seen;
  QObject::connect(&source, &ColorSchemeSource::preferredSchemeChanged,
                   [&] { seen.push_back(source.preferredScheme()); });
  MemoryPreferences preferences;
  AppearanceManager manager(preferences, &source);
  EXPECT_TRUE(QTest::qWaitFor([&] { return manager.colorScheme() == ColorScheme::dark; }, kWaitMs));
  EXPECT_EQ(QGuiApplication::palette(), darkPalette());

  announce("org.freedesktop.appearance", "color-scheme", quint32(2));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return manager.colorScheme() == ColorScheme::light; }, kWaitMs));
  EXPECT_EQ(QGuiApplication::palette(), lightPalette());

  // Other settings are not the colour scheme; "no preference" returns to the platform palette.
  announce("org.freedesktop.appearance", "accent-color", quint32(1));
  // A color-scheme key under another namespace must be ignored too.
  announce("org.gnome.desktop.interface", "color-scheme", quint32(1));
  announce("org.freedesktop.appearance", "color-scheme", quint32(0));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return QGuiApplication::palette() == testing::platformPaletteAtStart(); }, kWaitMs));
  // Exactly three entries prove the two ignored announcements emitted nothing. They were
  // delivered, since signals from one connection arrive in order and the third one was seen.
  EXPECT_EQ(seen, (std::vector<std::optional<ColorScheme>>{ColorScheme::dark, ColorScheme::light,
                                                           std::nullopt}));
}

// No portal owns the name, so every Read fails. There is no state change to wait for, so the test
// waits a fixed 300 ms and then expects no emission.
TEST_F(PortalTest, WithoutAPortalThereIsNoPreference) {
  PortalColorSchemeSource source(QDBusConnection::sessionBus());
  PortalReduceMotion motion(QDBusConnection::sessionBus());
  int changes = 0;
  QObject::connect(&source, &ColorSchemeSource::preferredSchemeChanged, [&] { ++changes; });
  QTest::qWait(300);
  EXPECT_EQ(source.preferredScheme(), std::nullopt);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(motion.reduceMotion());
}

TEST_F(PortalTest, ReduceMotionFollowsThePortalsAnimationSetting) {
  // Scheme 2 with animations off: reduceMotion must turn true from the initial Read alone.
  startPortal(2, false);
  PortalReduceMotion motion(QDBusConnection::sessionBus());
  PortalColorSchemeSource source(QDBusConnection::sessionBus());
  EXPECT_TRUE(QTest::qWaitFor([&] { return motion.reduceMotion(); }, kWaitMs));

  announce("org.gnome.desktop.interface", "enable-animations", true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !motion.reduceMotion(); }, kWaitMs));

  // The same key in another namespace, another key, or a value of another type do not reduce
  // motion. The colour scheme announced after them arrives after them.
  announce("org.freedesktop.appearance", "enable-animations", false);
  announce("org.gnome.desktop.interface", "gtk-enable-animations", false);
  announce("org.gnome.desktop.interface", "enable-animations", quint32(0));
  announce("org.freedesktop.appearance", "color-scheme", quint32(1));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return source.preferredScheme() == ColorScheme::dark; }, kWaitMs));
  // By now the three mismatched announcements have been processed, and none of them changed the
  // setting.
  EXPECT_FALSE(motion.reduceMotion());

  // Turning motion back on afterwards shows the source still follows the real key after ignoring
  // the others.
  announce("org.gnome.desktop.interface", "enable-animations", false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return motion.reduceMotion(); }, kWaitMs));
}

TEST_F(PortalTest, APortalWithoutTheAnimationSettingLeavesAnimationsOn) {
  startPortal(1);
  PortalReduceMotion motion(QDBusConnection::sessionBus());
  PortalColorSchemeSource source(QDBusConnection::sessionBus());
  // The portal answers in order: once the later question is answered, so is the first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return source.preferredScheme().has_value(); }, kWaitMs));
  // The NotFound reply to enable-animations leaves motion unreduced.
  EXPECT_FALSE(motion.reduceMotion());
}

TEST(PortalReduceMotion, OnlyAnAnimationSettingOfFalseReducesMotion) {
  struct Case {
    QVariant value;
    bool reduce;
  };
  // Only a boolean false, bare or wrapped once or twice in QDBusVariant, reduces motion; a numeric
  // 0 or the string "false" does not. typeName names the failing case.
  for (const Case& c : std::vector<Case>{
           {false, true},
           {true, false},
           {QVariant::fromValue(QDBusVariant(false)), true},
           {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(false)))), true},
           {quint32(0), false},
           {QString("false"), false},
           {QVariant(), false},
       }) {
    EXPECT_EQ(PortalReduceMotion::portalReducesMotion(c.value), c.reduce) << c.value.typeName();
  }
}

TEST(PortalColorScheme, ReadsOnlyTheKnownNumbers) {
  struct Case {
    QVariant value;
    std::optional<ColorScheme> scheme;
  };
  // Only unsigned 1 and 2, bare or wrapped up to twice, give a scheme; a signed 1 is rejected, so
  // the type counts as well as the number.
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
    EXPECT_EQ(portalColorScheme(c.value), c.scheme) << c.value.typeName();
  }
}

}  // namespace
}  // namespace zorvan::shell

#include "PortalSettingTest.moc"
