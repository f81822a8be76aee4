/*
 * Checks how a PNG master is scaled into app icon images whose pixel size, device pixel ratio and
 * point size agree, and how AppIcon installs the application icon and caches its settings images.
 * Masters are either the build's master file or frames drawn into a temporary folder. A
 * RecordingTarget stands in for the window icon by holding the last icon and counting how often it
 * was set. A missing or unreadable master must leave the current icon in place, and the settings
 * images then fall back to that icon. Cached settings images are reused until releaseSettingsIcons
 * is called, even if the file changes.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/icons/AppIcon.h"
#include "base/testing/TempFolder.h"

namespace zorvan::shell {
namespace {

namespace fs = std::filesystem;

// Both paths come from build definitions; the master is read here only as a PNG file and the
// artifacts folder only receives saved images.
const fs::path kMaster = ZORVAN_APP_ICON_MASTER;
const fs::path kArtifacts = ZORVAN_ARTIFACTS_DIR;

// A master of the given size: a coloured frame with a diagonal, so scaling faults show.
fs::path drawMaster(const fs::path& file, QSize size) {
  // The pen width is height/16, so a 2048x1024 master gets a 64 px line; the frame is inset 8 px
  // on each side and the diagonal runs corner to corner, so cropping or stretching moves them
  // visibly.
  QImage image(size, QImage::Format_ARGB32);
  image.fill(QColor("#2f6fd6"));
  QPainter painter(&image);
  painter.setPen(QPen(Qt::white, size.height() / 16.0));
  painter.drawRect(image.rect().adjusted(8, 8, -8, -8));
  painter.drawLine(QPoint(0, 0), QPoint(size.width(), size.height()));
  painter.end();
  EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
  return file;
}

// A target that remembers what it was given, starting with `initial`.
struct RecordingTarget {
  QIcon icon;
  int sets = 0;

  // The getter and setter both capture this, so the RecordingTarget must outlive every AppIcon
  // built from its target.
  AppIcon::Target target() {
    return {[this] { return icon; },
            [this](const QIcon& given) {
              icon = given;
              // Counts every call of the setter, including ones that hand over an equal icon, so
              // the tests can tell a skipped install from a repeated one.
              ++sets;
            }};
  }
};

// Solid red so a fallback is recognised by reading pixel (0,0).
QIcon placeholderIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::red);
  return QIcon(pixmap);
}

class AppIconTest : public ::testing::Test {
 protected:
  zorvan::testing::TempFolder temp;
};

TEST_F(AppIconTest, ScalesSquareAndWideMastersToEachSizeWithPixelsPerPoint) {
  fs::create_directories(kArtifacts);
  const fs::path wide = drawMaster(temp.path() / "wide.png", QSize(2048, 1024));
  struct Size {
    int pixels;
    double points;
  };
  // The pixel-to-point ratios are 256/128 = 2, 196/98 = 2 and 60/20 = 3.
  const std::vector<Size> sizes = {{256, 128}, {196, 98}, {60, 20}};
  // Aspect is width over height: 1 for the square master, 2 for the 2048x1024 one, used below with
  // integer division (196/2 = 98, 60/2 = 30).
  for (const auto& [name, master, aspect] :
       {std::tuple{"square", kMaster, 1}, std::tuple{"wide", wide, 2}}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(size.pixels));
      const auto image = appIconImage(master, size.pixels, QSizeF(size.points, size.points));
      ASSERT_TRUE(image.has_value());
      // A wide master keeps its proportions: at 256 px it becomes 256x128, not a stretched square.
      EXPECT_EQ(image->size(), QSize(size.pixels, size.pixels / aspect));
      EXPECT_DOUBLE_EQ(image->devicePixelRatio(), size.pixels / size.points);
      // Device-independent size is pixels divided by the ratio, so the wide 256x128 image at ratio
      // 2 covers 128x64 points.
      EXPECT_EQ(image->deviceIndependentSize(), QSizeF(size.points, size.points / aspect));
      EXPECT_TRUE(
          image->save(QString::fromStdString((kArtifacts / ("app-icon-" + std::string(name) + "-" +
                                                            std::to_string(size.pixels) + ".png"))
                                                 .string())));
    }
  }
}

TEST_F(AppIconTest, ASmallMasterIsNotEnlarged) {
  const fs::path small = drawMaster(temp.path() / "small.png", QSize(100, 50));
  // The master is smaller than the 256 px asked for, so it is kept at 100x50 and the ratio drops
  // to 100/128, which still spreads it over 128x64 points.
  const auto image = appIconImage(small, 256, QSizeF(128, 128));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size(), QSize(100, 50));
  EXPECT_EQ(image->deviceIndependentSize(), QSizeF(128, 64));
}

TEST_F(AppIconTest, AMissingOrDamagedMasterGivesNoIconAndKeepsTheCurrentOne) {
  std::ifstream in(kMaster, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  const fs::path truncated = temp.path() / "truncated.png";
  // Half of the real master's bytes gives a file that starts like a PNG but cannot be fully
  // decoded.
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const fs::path garbage = temp.path() / "garbage.png";
  std::ofstream(garbage, std::ios::binary) << "not an image";
  // The last case is an empty path, which must be treated like any other unreadable master.
  for (const fs::path& master : {temp.path() / "missing.png", truncated, garbage, fs::path()}) {
    SCOPED_TRACE(master.string());
    EXPECT_FALSE(appIconImage(master, 256, QSizeF(128, 128)).has_value());
    RecordingTarget window{placeholderIcon()};
    const qint64 before = window.icon.cacheKey();
    AppIcon icon(master, window.target());
    icon.installApplicationIcon();
    EXPECT_EQ(window.sets, 0);
    EXPECT_EQ(window.icon.cacheKey(), before);
    // The settings window shows the current icon instead.
    const QImage shown = icon.settingsAppIcon();
    ASSERT_FALSE(shown.isNull());
    // Red at (0,0) shows the settings image was taken from the placeholder rather than drawn from
    // the master.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
    const QImage sidebar = icon.sidebarIcon();
    ASSERT_FALSE(sidebar.isNull());
    EXPECT_EQ(sidebar.pixelColor(0, 0), QColor(Qt::red));
  }
}

TEST_F(AppIconTest, InstallingTwiceSetsTheApplicationIconOnce) {
  RecordingTarget window;
  AppIcon icon(kMaster, window.target());
  icon.installApplicationIcon();
  icon.installApplicationIcon();
  EXPECT_EQ(window.sets, 1);
  // The installed icon carries the 256x256 image as its first available size.
  EXPECT_EQ(window.icon.availableSizes().value(0), QSize(256, 256));

  // Replaced by someone else meanwhile: set again, from the cache.
  window.icon = placeholderIcon();
  icon.installApplicationIcon();
  // The cached icon is compared with what the target currently holds, so a foreign replacement
  // triggers exactly one more set.
  EXPECT_EQ(window.sets, 2);

  // The same on the real application object.
  AppIcon real(kMaster, AppIcon::applicationTarget());
  real.installApplicationIcon();
  const qint64 installed = QGuiApplication::windowIcon().cacheKey();
  real.installApplicationIcon();
  // An unchanged cache key shows the second install did not replace the application's window icon.
  EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), installed);
  // The application icon is process-wide, so it is cleared to keep later tests from seeing it.
  QGuiApplication::setWindowIcon(QIcon());
}

TEST_F(AppIconTest, SettingsIconsAreKeptUntilReleasedAndThenMadeAnew) {
  const fs::path master = temp.path() / "AppIcon-master.png";
  // A copy is used so the test can delete and redraw the master without touching the build's file.
  fs::copy_file(kMaster, master);
  RecordingTarget window;
  AppIcon icon(master, window.target());
  const QImage first = icon.settingsAppIcon();
  const QImage firstSidebar = icon.sidebarIcon();
  EXPECT_EQ(first.size(), QSize(196, 196));
  EXPECT_EQ(firstSidebar.size(), QSize(60, 60));
  // 60 px at ratio 3 makes the sidebar icon 20 points.
  EXPECT_DOUBLE_EQ(firstSidebar.devicePixelRatio(), 3.0);

  // A changed file is not looked at while the cache holds the icons.
  fs::remove(master);
  drawMaster(master, QSize(400, 200));
  // Equal cache keys mean the very same images were returned, not new ones drawn from the 400x200
  // file.
  EXPECT_EQ(icon.settingsAppIcon().cacheKey(), first.cacheKey());
  EXPECT_EQ(icon.sidebarIcon().cacheKey(), firstSidebar.cacheKey());

  icon.releaseSettingsIcons();
  // After release the images are made anew from the wide master: 196x98 and 60x30.
  EXPECT_EQ(icon.settingsAppIcon().size(), QSize(196, 98));
  EXPECT_EQ(icon.sidebarIcon().size(), QSize(60, 30));
}

}  // namespace
}  // namespace zorvan::shell
