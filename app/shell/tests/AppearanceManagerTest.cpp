/*
 * Tests AppearanceManager against in-memory preferences and an optional desktop color-scheme
 * source, comparing the application palette it applies with the platform palette captured at
 * startup. They cover reading the stored mode, cycling light → system → dark, publishing a mode
 * without storing it, following the desktop preference in system mode, and passing destroyed
 * popovers to the styler as null. The palette is global, so each test restores it on teardown.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

#include "app/shell/managers/AppearanceManager.h"
#include "app/shell/testing/MemoryColorSchemeSource.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/tests/TestMain.h"

namespace zorvan::shell {
namespace {

using contracts::AppearanceMode;

const QString kModeKey = "com.zorvan.appearanceMode";

class AppearanceManagerTest : public ::testing::Test {
 protected:
  // The manager sets the process-wide palette, so each test must put back the startup palette or
  // later tests would start from a changed one.
  void TearDown() override { QGuiApplication::setPalette(testing::platformPaletteAtStart()); }

  static const QPalette& platform() { return testing::platformPaletteAtStart(); }
  static QPalette applied() { return QGuiApplication::palette(); }
};

// Only the exact lowercase strings "dark" and "light" select a mode. A missing key, "Dark", an
// empty string or a non-string value all fall back to system with the platform palette, and
// reading never writes the preference back.
TEST_F(AppearanceManagerTest, StartsFromTheExactStoredModeAppliesItAndWritesNothing) {
  // The test compares palettes: the platform's must differ from both of our own.
  ASSERT_NE(platform(), lightPalette());
  ASSERT_NE(platform(), darkPalette());
  struct Case {
    QVariant stored;
    AppearanceMode mode;
    QPalette palette;
  };
  for (const Case& c : std::vector<Case>{
           {{}, AppearanceMode::system, platform()},
           {QString("Dark"), AppearanceMode::system, platform()},
           {QString(""), AppearanceMode::system, platform()},
           {QVariant(1), AppearanceMode::system, platform()},
           {QString("dark"), AppearanceMode::dark, darkPalette()},
           {QString("light"), AppearanceMode::light, lightPalette()},
       }) {
    QMap<QString, QVariant> values;
    if (c.stored.isValid()) values.insert(kModeKey, c.stored);
    MemoryPreferences preferences(values);
    const AppearanceManager manager(preferences, nullptr);
    EXPECT_EQ(manager.mode(), c.mode) << c.stored.toString().toStdString();
    EXPECT_EQ(applied(), c.palette) << c.stored.toString().toStdString();
    EXPECT_EQ(preferences.writeCount(), 0);
    // Each case builds a new manager, so the palette is reset between cases as well as at
    // teardown.
    QGuiApplication::setPalette(platform());
  }
}

TEST_F(AppearanceManagerTest, CycleFromLightStoresSystemAndRestoresThePlatformPalette) {
  MemoryPreferences preferences({{kModeKey, QString("light")}});
  AppearanceManager manager(preferences, nullptr);
  ASSERT_EQ(applied(), lightPalette());

  manager.cycle();
  EXPECT_EQ(manager.mode(), AppearanceMode::system);
  EXPECT_EQ(preferences.text(kModeKey), QString("system"));
  EXPECT_EQ(applied(), platform());
  // With no desktop source, system mode reports the light scheme.
  EXPECT_EQ(manager.colorScheme(), ColorScheme::light);

  manager.cycle();
  EXPECT_EQ(preferences.text(kModeKey), QString("dark"));
  EXPECT_EQ(applied(), darkPalette());
  EXPECT_EQ(manager.colorScheme(), ColorScheme::dark);
}

// publishMode() changes mode() and emits modeChanged, but it leaves the stored preference and
// palette alone. select() does all three.
TEST_F(AppearanceManagerTest, PublishingOnlyAnnouncesTheModeWithoutStoringOrApplying) {
  MemoryPreferences preferences;
  AppearanceManager manager(preferences, nullptr);
  std::vector<AppearanceMode> announced;
  QObject::connect(&manager, &AppearanceManager::modeChanged,
                   [&](AppearanceMode mode) { announced.push_back(mode); });
  manager.publishMode(AppearanceMode::dark);
  EXPECT_EQ(manager.mode(), AppearanceMode::dark);
  EXPECT_EQ(preferences.writeCount(), 0);
  EXPECT_EQ(applied(), platform());

  manager.select(AppearanceMode::light);
  EXPECT_EQ(preferences.text(kModeKey), QString("light"));
  EXPECT_EQ(applied(), lightPalette());
  EXPECT_EQ(announced, (std::vector<AppearanceMode>{AppearanceMode::dark, AppearanceMode::light}));
}

// The styler runs when a popover is registered (system palette), then on select (dark palette).
// After the popover is deleted, apply() still calls it, but with a null popover instead of the
// stale address.
TEST_F(AppearanceManagerTest, ApplySkipsAPopoverThatWasDestroyed) {
  MemoryPreferences preferences;
  AppearanceManager manager(preferences, nullptr);
  std::vector<std::pair<QObject*, QColor>> styled;
  manager.setStyler([&](const QPalette& palette, QObject* popover) {
    styled.emplace_back(popover, palette.color(QPalette::Window));
  });
  auto popover = std::make_unique<QObject>();
  QObject* const address = popover.get();
  manager.registerPopover(address);
  manager.select(AppearanceMode::dark);
  popover.reset();
  manager.apply();

  const QColor dark = darkPalette().color(QPalette::Window);
  const QColor system = platform().color(QPalette::Window);
  EXPECT_EQ(styled, (std::vector<std::pair<QObject*, QColor>>{
                        {address, system}, {address, dark}, {nullptr, dark}}));
}

// In system mode the applied palette tracks the desktop preference, and nullopt restores the
// platform palette. colorSchemeChanged fires only on an actual change: light from the desktop,
// then dark from select. The initial dark, the switch to nullopt (still light) and the later
// desktop change under dark mode emit nothing.
TEST_F(AppearanceManagerTest, SystemFollowsTheDesktopPreferenceAndOtherModesIgnoreIt) {
  MemoryColorSchemeSource desktop;
  desktop.setPreferredScheme(ColorScheme::dark);
  MemoryPreferences preferences;
  AppearanceManager manager(preferences, &desktop);
  std::vector<ColorScheme> schemes;
  QObject::connect(&manager, &AppearanceManager::colorSchemeChanged,
                   [&](ColorScheme scheme) { schemes.push_back(scheme); });
  EXPECT_EQ(applied(), darkPalette());
  EXPECT_EQ(manager.colorScheme(), ColorScheme::dark);

  desktop.setPreferredScheme(ColorScheme::light);
  EXPECT_EQ(applied(), lightPalette());
  desktop.setPreferredScheme(std::nullopt);
  EXPECT_EQ(applied(), platform());

  manager.select(AppearanceMode::dark);
  desktop.setPreferredScheme(ColorScheme::light);
  EXPECT_EQ(applied(), darkPalette());
  EXPECT_EQ(schemes, (std::vector<ColorScheme>{ColorScheme::light, ColorScheme::dark}));
}

// Q_OBJECT gives this class its own meta-object class name, which is why the .moc include closes
// the file.
class TrayStatusBarWindow final : public QObject {
  Q_OBJECT
};

// isStatusItemWindow tells the windows apart by their class name, so a plain QObject does not
// match.
TEST(StatusItemWindow, IsTheOneWhoseClassNameSaysStatusBar) {
  const TrayStatusBarWindow tray;
  const QObject plain;
  EXPECT_TRUE(isStatusItemWindow(tray));
  EXPECT_FALSE(isStatusItemWindow(plain));
}

}  // namespace
}  // namespace zorvan::shell

#include "AppearanceManagerTest.moc"
