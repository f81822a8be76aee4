#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <chrono>
#include <string>
#include <vector>

#include "app/desktop/CoalescedCall.h"
#include "app/desktop/TrayIcon.h"
#include "app/shell/tests/TestMain.h"

namespace zorvan::desktop {
namespace {

using auditcore::Finding;
using auditcore::Probe;
using auditcore::Snapshot;
using shell::ColorScheme;

Probe enrollment(const std::string& state) {
  Finding row;
  row.id = std::string(32, 'e');
  row.category = "management";
  row.kind = "enrollment";
  row.name = "MDM";
  row.state = state;
  Probe probe;
  probe.source = "enrollment";
  probe.status = "ok";
  probe.rows = {row};
  return probe;
}

Probe riskyProfile() {
  Finding row;
  row.id = std::string(32, 'p');
  row.category = "profiles";
  row.kind = "profile";
  row.name = "Remote control";
  row.state = "present";
  row.risk = 3;
  Probe probe;
  probe.source = "apps";
  probe.status = "ok";
  probe.rows = {row};
  return probe;
}

Snapshot scanned(std::vector<Probe> probes) {
  return Snapshot(std::move(probes), std::chrono::system_clock::now(), "rules-1");
}

QImage drawn(const TrayDrawingKey& key) { return trayIcon(key).pixmap(22, 22).toImage(); }

bool hasOpaquePixelOf(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() == 255 && pixel.rgb() == colour.rgb()) return true;
    }
  }
  return false;
}

TEST(TrayIcon, TierSymbolAndColourFollowTheScan) {
  struct Case {
    const char* what;
    Snapshot snapshot;
    bool failure;
    int tier;
  };
  const std::vector<Case> cases = {
      {"never updated", Snapshot(), false, kUnknownTier},
      {"personal Mac", scanned({enrollment("no")}), false, 0},
      {"managed Mac", scanned({enrollment("yes")}), false, 1},
      {"risky row", scanned({enrollment("no"), riskyProfile()}), false, 2},
      {"failure after tier 2", scanned({enrollment("no"), riskyProfile()}), true, kUnknownTier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int tier = trayTier(c.snapshot, c.failure);
    EXPECT_EQ(tier, c.tier);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
      const TrayDrawingKey key{tier, scheme};
      const QImage image = drawn(key);
      ASSERT_FALSE(image.isNull());
      const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
      if (tier == kUnknownTier) {
        EXPECT_EQ(traySymbolName(tier), "shield");
        EXPECT_EQ(centre.alpha(), 0) << "an outline has an empty middle";
        // The outline itself is drawn in the scheme's foreground colour.
        const QColor foreground =
            (scheme == ColorScheme::dark ? shell::darkPalette() : shell::lightPalette())
                .color(QPalette::WindowText);
        EXPECT_EQ(trayColor(key), foreground);
        EXPECT_TRUE(hasOpaquePixelOf(image, foreground));
      } else {
        EXPECT_EQ(traySymbolName(tier), "shield.fill");
        EXPECT_EQ(centre.rgb(), trayColor(key).rgb());
      }
    }
  }
  // Green, orange, red; and the outline takes the bar's foreground, dark text on a light bar.
  EXPECT_GT(trayColor({0, ColorScheme::light}).green(), trayColor({0, ColorScheme::light}).red());
  EXPECT_GT(trayColor({2, ColorScheme::light}).red(),
            4 * trayColor({2, ColorScheme::light}).green());
  EXPECT_LT(trayColor({kUnknownTier, ColorScheme::light}).lightness(), 100);
  EXPECT_GT(trayColor({kUnknownTier, ColorScheme::dark}).lightness(), 150);
}

// The four drawings at 22 and 48 pixels on a light and a dark bar, saved for a look.
TEST(TrayIcon, DrawingsAreSavedForALook) {
  QImage sheet(4 * 80, 2 * 60, QImage::Format_ARGB32);
  QPainter painter(&sheet);
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const int top = scheme == ColorScheme::light ? 0 : 60;
    painter.fillRect(0, top, sheet.width(), 60,
                     scheme == ColorScheme::light ? QColor(236, 236, 236) : QColor(40, 40, 40));
    for (const int tier : {kUnknownTier, 0, 1, 2}) {
      const QIcon icon = trayIcon({tier, scheme});
      const int left = (tier + 1) * 80;
      painter.drawPixmap(left + 6, top + 19, icon.pixmap(22, 22));
      painter.drawPixmap(left + 30, top + 6, icon.pixmap(48, 48));
    }
  }
  painter.end();
  const QDir artifacts(QStringLiteral(ZORVAN_ARTIFACTS_DIR));
  ASSERT_TRUE(artifacts.mkpath(QStringLiteral(".")));
  EXPECT_TRUE(sheet.save(artifacts.filePath(QStringLiteral("tray-icons.png"))));
}

TEST(TrayIcon, ToolTipFollowsEnrollmentAndLanguage) {
  struct Case {
    Snapshot snapshot;
    contracts::AppLanguage language;
    QString text;
  };
  const std::vector<Case> cases = {
      {scanned({enrollment("yes")}), contracts::AppLanguage::english,
       QString::fromUtf8("Zorvan · This Mac is managed")},
      {scanned({enrollment("yes")}), contracts::AppLanguage::japanese,
       QString::fromUtf8("Zorvan · このMacは管理されています")},
      {scanned({enrollment("no")}), contracts::AppLanguage::english,
       QString::fromUtf8("Zorvan · Not managed")},
      {Snapshot(), contracts::AppLanguage::german,
       QString::fromUtf8("Zorvan · Verwaltungsstatus unklar")},
      {scanned({enrollment("maybe")}), contracts::AppLanguage::english,
       QString::fromUtf8("Zorvan · Management state uncertain")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trayToolTip(c.snapshot, c.language), c.text);
  }
}

TEST(CoalescedCall, TenTriggersInOnePassRunOnce) {
  int runs = 0;
  CoalescedCall call([&] { ++runs; });
  for (int i = 0; i < 10; ++i) call.schedule();
  EXPECT_EQ(runs, 0) << "never inside the trigger";
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(call.scheduled());
  call.schedule();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 2) << "a trigger after the pass draws again";
}

TEST(CoalescedCall, AQueuedCallGoesWithItsOwner) {
  int runs = 0;
  {
    CoalescedCall call([&] { ++runs; });
    call.schedule();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace zorvan::desktop
