#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "app/shell/icons/Symbols.h"
#include "app/shell/preferences/Provider.h"
#include "app/shell/tests/TestMain.h"
#include "app/shell/text/QtText.h"
#include "contracts/AppearanceMode.h"

namespace zorvan::shell {
namespace {

int inkedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  }
  return count;
}

TEST(Symbols, EveryDrawingRendersVisibleInkAtSixteenPixels) {
  const QStringList names = symbolNames();
  ASSERT_GE(names.size(), 50);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QImage image = symbolImage(name, 16, Qt::black);
    ASSERT_EQ(image.size(), QSize(16, 16));
    const int ink = inkedPixels(image);
    EXPECT_GT(ink, 12);           // something is drawn
    EXPECT_LT(ink, 16 * 16 - 4);  // and it is a drawing, not a filled square
  }
}

TEST(Symbols, TheShellsOwnSymbolNamesAreInTheSet) {
  QStringList used = defaultProviderIcons();
  for (const contracts::AppearanceMode mode : contracts::AppearanceMode::allCases()) {
    used.append(toQString(mode.symbolName()));
  }
  used << "shield"
       << "shield.fill";  // the status item
  for (const QString& name : used) EXPECT_TRUE(hasSymbol(name)) << name.toStdString();
}

TEST(Symbols, NamesOutsideTheSetGiveNullImages) {
  for (const char* name : {"", "nope", "Shield", "shield.", ".shield", "shield..fill",
                           "../symbols/shield", "shield/../shield", "shield.svg"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(hasSymbol(QString::fromUtf8(name)));
    EXPECT_TRUE(symbolImage(QString::fromUtf8(name), 16, Qt::black).isNull());
  }
}

TEST(Symbols, BadSizesGiveNullImages) {
  for (const qreal size : {0.0, -4.0, qQNaN(), qInf(), 10000.0}) {
    EXPECT_TRUE(symbolImage(u"shield", size, Qt::black).isNull()) << size;
  }
}

TEST(Symbols, DrawsInTheRequestedColourOnly) {
  const QColor orange(255, 149, 0);
  const QImage image = symbolImage(u"exclamationmark.triangle", 32, orange);
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = QColor::fromRgba(image.pixel(x, y));  // unpremultiplied
      if (pixel.alpha() < 255) continue;
      ++opaque;
      EXPECT_EQ(pixel.rgb(), orange.rgb());
    }
  }
  EXPECT_GT(opaque, 20);
}

TEST(Symbols, WhitePartsCutHolesIntoFilledShapes) {
  // On the 24-unit grid: (11, 14.4) lies on the check mark, (12, 6.5) on the shield's face.
  const QImage image = symbolImage(u"checkmark.shield.fill", 48, Qt::black);
  EXPECT_LT(qAlpha(image.pixel(22, 29)), 40);
  EXPECT_EQ(qAlpha(image.pixel(24, 13)), 255);
}

TEST(Symbols, ScalesToTheDevicePixelRatio) {
  const QImage image = symbolImage(u"gearshape", 16, Qt::black, SymbolWeight::regular, 2.0);
  EXPECT_EQ(image.size(), QSize(32, 32));
  EXPECT_EQ(image.devicePixelRatio(), 2.0);
}

TEST(Symbols, HeavierWeightsDrawThickerStrokes) {
  const int light = inkedPixels(symbolImage(u"chevron.down", 24, Qt::black, SymbolWeight::light));
  const int regular = inkedPixels(symbolImage(u"chevron.down", 24, Qt::black));
  const int bold = inkedPixels(symbolImage(u"chevron.down", 24, Qt::black, SymbolWeight::bold));
  EXPECT_LT(light, regular);
  EXPECT_LT(regular, bold);
}

TEST(SymbolCache, RendersOnceAndStartsOverWhenFull) {
  SymbolCache cache(2);
  const QImage first = cache.image(u"lock", 16, Qt::black);
  EXPECT_EQ(cache.image(u"lock", 16, Qt::black).cacheKey(), first.cacheKey());
  EXPECT_NE(cache.image(u"lock", 16, Qt::red).cacheKey(), first.cacheKey());
  EXPECT_EQ(cache.size(), 2);
  cache.image(u"key", 16, Qt::black);
  EXPECT_EQ(cache.size(), 1);
  EXPECT_TRUE(cache.image(u"nope", 16, Qt::black).isNull());
}

}  // namespace
}  // namespace zorvan::shell
