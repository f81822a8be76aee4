#include <gtest/gtest.h>

#include <QImage>

#include "app/settings/logic/SettingsIconChip.h"
#include "app/settings/tests/SettingsTestSupport.h"

namespace zorvan::settings {
namespace {

QImage chipImage(QStringView symbol, const QColor& color) {
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintSettingsIconChip(painter, QPointF(0, 0), symbol, color);
  return image;
}

TEST(SettingsIconChip, GradientRunsFromEightyFivePercentAtTheTopToFullAtTheBottom) {
  const QLinearGradient gradient = iconChipGradient(QRectF(0, 0, 20, 20), QColor(Qt::blue));
  EXPECT_EQ(gradient.start(), QPointF(0, 0));
  EXPECT_EQ(gradient.finalStop(), QPointF(0, 20));
  ASSERT_EQ(gradient.stops().size(), 2);
  EXPECT_NEAR(gradient.stops()[0].second.alphaF(), 0.85, 1e-3);
  EXPECT_EQ(gradient.stops()[1].second, QColor(Qt::blue));
}

TEST(SettingsIconChip, PaintsARoundedColouredSquareWithAWhiteSymbol) {
  const QImage plain = chipImage(u"no.such.symbol", QColor(0, 122, 255));
  const QImage chip = chipImage(u"gearshape.fill", QColor(0, 122, 255));
  // Rounded corners stay clear; the edges' middles are filled.
  EXPECT_EQ(qAlpha(chip.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(chip.pixel(19, 19)), 0);
  EXPECT_GT(qAlpha(chip.pixel(10, 0)), 200);
  // Lighter towards the top, as the colour is less opaque there.
  EXPECT_LT(qAlpha(plain.pixel(10, 1)), qAlpha(plain.pixel(10, 18)));
  // The symbol adds white ink in the middle, and only there.
  int whiter = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      if (qRed(chip.pixel(x, y)) > qRed(plain.pixel(x, y)) + 60) {
        ++whiter;
        EXPECT_TRUE(x >= 3 && x <= 16 && y >= 3 && y <= 16) << x << "," << y;
      }
    }
  }
  EXPECT_GT(whiter, 20);
}

}  // namespace
}  // namespace zorvan::settings
