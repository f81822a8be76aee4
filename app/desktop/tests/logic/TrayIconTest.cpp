/*
 * Tests the tray's drawing and text helpers and CoalescedCall. trayTier maps a snapshot and a
 * failure flag to a tier, which trayIcon, trayColor and traySymbolName turn into a shield.
 * trayToolTip turns the snapshot into localized text. Snapshots are built from one-row probes,
 * rendered to images and checked pixel by pixel. A WCAG contrast measure checks that the outline
 * shield stays visible on white and on black trays. Two tests save image sheets into
 * ZORVAN_ARTIFACTS_DIR for viewing by eye.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/desktop/CoalescedCall.h"
#include "app/desktop/TrayIcon.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/tests/TestMain.h"

namespace zorvan::desktop {
namespace {

using auditcore::Finding;
using auditcore::Probe;
using auditcore::Snapshot;
using shell::ColorScheme;

// One management row whose state is passed through as given; the cases below use "yes", "no" and
// "maybe" and expect managed, personal and uncertain results.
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

// A single profile row at risk 3; in the cases below, adding it to an unmanaged enrollment raises
// the tier from 0 to 2.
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

// Stamped with the current time and a rules label, unlike the default Snapshot(), which the cases
// treat as never updated.
Snapshot scanned(std::vector<Probe> probes) {
  return Snapshot(std::move(probes), std::chrono::system_clock::now(), "rules-1");
}

// Renders at 22 pixels, the same size the legibility sheet uses as its shown size.
QImage drawn(const TrayDrawingKey& key) { return trayIcon(key).pixmap(22, 22).toImage(); }

// Only fully opaque pixels count, so anti-aliased edge pixels with partial alpha cannot satisfy
// the check by accident; RGB must match exactly.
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
  // The last case shows that a failure overrides even a tier-2 scan and falls back to the unknown
  // tier.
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
      // The centre pixel tells the two shapes apart: transparent for the outline, the tier colour
      // for the filled shield.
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
  // Red must exceed green more than fourfold, which separates red from orange, whose green channel
  // is large.
  EXPECT_GT(trayColor({2, ColorScheme::light}).red(),
            4 * trayColor({2, ColorScheme::light}).green());
  // The unknown tier follows the bar's foreground: dark (lightness under 100) on a light bar,
  // light (over 150) on a dark one.
  EXPECT_LT(trayColor({kUnknownTier, ColorScheme::light}).lightness(), 100);
  EXPECT_GT(trayColor({kUnknownTier, ColorScheme::dark}).lightness(), 150);
}

// The four drawings at 22 and 48 pixels on a light and a dark bar, saved for a look.
TEST(TrayIcon, DrawingsAreSavedForALook) {
  // Four 80-pixel columns by two 60-pixel rows, one row per scheme.
  QImage sheet(4 * 80, 2 * 60, QImage::Format_ARGB32);
  QPainter painter(&sheet);
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const int top = scheme == ColorScheme::light ? 0 : 60;
    painter.fillRect(0, top, sheet.width(), 60,
                     scheme == ColorScheme::light ? QColor(236, 236, 236) : QColor(40, 40, 40));
    for (const int tier : {kUnknownTier, 0, 1, 2}) {
      const QIcon icon = trayIcon({tier, scheme});
      // Tiers 0, 1 and 2 land at x = 80, 160 and 240. In each 60-pixel cell the 22-pixel icon sits
      // at y + 19 and the 48-pixel one at y + 6, both centred, since (60 − 22) / 2 = 19 and (60 −
      // 48) / 2 = 6.
      const int left = (tier + 1) * 80;
      painter.drawPixmap(left + 6, top + 19, icon.pixmap(22, 22));
      painter.drawPixmap(left + 30, top + 6, icon.pixmap(48, 48));
    }
  }
  painter.end();
  const QDir artifacts(QStringLiteral(ZORVAN_ARTIFACTS_DIR));
  // mkpath(".") creates the artifacts directory itself if it is missing, so the save can succeed
  // on a fresh checkout.
  ASSERT_TRUE(artifacts.mkpath(QStringLiteral(".")));
  EXPECT_TRUE(sheet.save(artifacts.filePath(QStringLiteral("tray-icons.png"))));
}

// WCAG's relative luminance of an opaque colour, and the contrast ratio of two (1 to 21).
double luminance(const QColor& colour) {
  // sRGB channel to linear light. For example, 0.5 gives ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214,
  // while values at or below 0.04045 are simply divided by 12.92.
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // Symmetric in its arguments. White against black gives (1 + 0.05) / (0 + 0.05) = 21; equal
  // colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage composited(const QImage& icon, const QColor& background) {
  // An opaque RGB32 image filled with the background and then overdrawn with the icon yields the
  // colours a viewer actually sees on that tray.
  QImage image(icon.size(), QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  painter.drawImage(QPoint(0, 0), icon);
  return image;
}

// The share of the shield's edge that can be made out on `background`. The edge: the pixels along
// both borders of the outline's stroke (in `stroke`, the bare symbol: covered at least half, next
// to a pixel that is not). Each counts when it or one of its eight neighbours in `drawn` stands
// out from the background by a contrast of 3 or more (the least that shapes need to be seen).
double legibleShare(const QImage& stroke, const QImage& drawn, const QColor& background) {
  const QImage shown = composited(drawn, background);
  // Pixels outside the image count as uncovered, so stroke pixels on the image border are edge
  // pixels too.
  const auto covered = [&](int x, int y) {
    return stroke.rect().contains(x, y) && stroke.pixelColor(x, y).alpha() >= 128;
  };
  int edge = 0;
  int legible = 0;
  for (int y = 0; y < stroke.height(); ++y) {
    for (int x = 0; x < stroke.width(); ++x) {
      if (!covered(x, y)) continue;
      bool border = false;
      for (int dy = -1; dy <= 1; ++dy) {
        // The centre pixel is covered, so only an uncovered neighbour can set border.
        for (int dx = -1; dx <= 1; ++dx) border = border || !covered(x + dx, y + dy);
      }
      if (!border) continue;
      ++edge;
      bool seen = false;
      // Both loops stop at the first neighbour that reaches contrast 3, so each edge pixel counts
      // at most once.
      for (int dy = -1; dy <= 1 && !seen; ++dy) {
        for (int dx = -1; dx <= 1 && !seen; ++dx) {
          const QPoint at(x + dx, y + dy);
          seen = shown.rect().contains(at) && contrast(shown.pixelColor(at), background) >= 3.0;
        }
      }
      if (seen) ++legible;
    }
  }
  // An empty stroke scores 0 rather than dividing by zero, so a blank symbol fails the test
  // instead of passing.
  return edge == 0 ? 0.0 : static_cast<double>(legible) / edge;
}

// Whatever scheme the application chose, the outline shield can be made out all along its edge
// on a white and on a black tray, at every size the tray may ask for. The composites are saved
// for a look, eight times enlarged.
TEST(TrayIcon, TheOutlineStaysLegibleOnLightAndDarkTrays) {
  const QColor backgrounds[] = {Qt::white, Qt::black};
  constexpr int kZoom = 8;
  constexpr int kShown = 22;
  // A 2 × 2 grid of 176-pixel cells (22 × 8): rows are schemes, columns are the white and black
  // backgrounds.
  QImage sheet(2 * kShown * kZoom, 2 * kShown * kZoom, QImage::Format_RGB32);
  QPainter painter(&sheet);
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const TrayDrawingKey key{kUnknownTier, scheme};
    const QIcon icon = trayIcon(key);
    // Every size in kTrayIconSizes is checked, since the tray may ask for any of them.
    for (const int size : kTrayIconSizes) {
      const QImage drawn = icon.pixmap(size, size).toImage();
      // The bare symbol only marks where the edge lies. Legibility is measured on the icon as
      // drawn, so anything trayIcon adds around the stroke helps.
      const QImage stroke = shell::symbolImage(QStringLiteral("shield"), size, trayColor(key),
                                               shell::SymbolWeight::medium);
      // legibleShare reads both images at the same coordinates, so a size mismatch would put the
      // edge in the wrong place.
      ASSERT_EQ(drawn.size(), stroke.size());
      for (const QColor& background : backgrounds) {
        // Exactly 1.0: every single edge pixel must be made out, not merely most of them.
        EXPECT_EQ(legibleShare(stroke, drawn, background), 1.0)
            << (scheme == ColorScheme::dark ? "dark" : "light") << " scheme, " << size << " px, on "
            << background.name().toStdString();
      }
    }
    // Only the 22-pixel drawing goes on the sheet, enlarged eight times.
    const QImage shown = icon.pixmap(kShown, kShown).toImage();
    for (int column = 0; column < 2; ++column) {
      const int row = scheme == ColorScheme::light ? 0 : 1;
      painter.drawImage(
          QRect(column * kShown * kZoom, row * kShown * kZoom, kShown * kZoom, kShown * kZoom),
          composited(shown, backgrounds[column]));
    }
  }
  painter.end();
  const QDir artifacts(QStringLiteral(ZORVAN_ARTIFACTS_DIR));
  ASSERT_TRUE(artifacts.mkpath(QStringLiteral(".")));
  EXPECT_TRUE(
      sheet.save(artifacts.filePath(QStringLiteral("tray-outline-on-white-and-black.png"))));

  // The measure has teeth: the bare outline of the light scheme is lost on black.
  const QImage bare = shell::symbolImage(QStringLiteral("shield"), kShown,
                                         trayColor({kUnknownTier, ColorScheme::light}),
                                         shell::SymbolWeight::medium);
  // The bare light-scheme outline is dark (lightness under 100, per the first test), so on black
  // most of its edge stays below contrast 3. This shows the measure can fail.
  EXPECT_LT(legibleShare(bare, bare, Qt::black), 0.5);
}

TEST(TrayIcon, ToolTipFollowsEnrollmentAndLanguage) {
  struct Case {
    Snapshot snapshot;
    contracts::AppLanguage language;
    QString text;
  };
  // A never-updated snapshot and an enrollment state of "maybe" both yield the uncertain wording;
  // the German case checks the uncertain text in another language.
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
  // The callback runs only from the event loop, never from schedule().
  CoalescedCall call([&] { ++runs; });
  // Ten schedules before any pass must merge into one run.
  for (int i = 0; i < 10; ++i) call.schedule();
  EXPECT_EQ(runs, 0) << "never inside the trigger";
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
  // After running, the call is no longer scheduled, so the next schedule() can queue it again.
  EXPECT_FALSE(call.scheduled());
  call.schedule();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 2) << "a trigger after the pass draws again";
}

// Destroying the CoalescedCall before the pass drops the queued run, so the callback never
// outlives its owner.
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
