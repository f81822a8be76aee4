/*
 * Checks the text-style table and the fonts that textStyleFont derives from a base font. For the
 * styles checked, a style keeps the base family, scales the base pixel size by its size on a
 * 13-pixel base, and may set its own weight. A base given in points is first taken in pixels.
 */
#include <gtest/gtest.h>

#include <QFont>

#include "app/shell/tests/TestMain.h"
#include "app/shell/text/TextStyles.h"

namespace zorvan::shell {
namespace {

// Each entry must sit at the index of its own enumerator, and caption2 must be the last, so the
// count ends at caption2 + 1.
TEST(TextStyles, TableIsInEnumerationOrder) {
  std::size_t index = 0;
  for (const TextStyleSpec& spec : textStyleTable()) {
    EXPECT_EQ(static_cast<std::size_t>(spec.style), index++);
  }
  EXPECT_EQ(index, static_cast<std::size_t>(TextStyle::caption2) + 1);
}

TEST(TextStyles, SizesFollowTheBaseFontInProportion) {
  struct Case {
    TextStyle style;
    qreal baseSize;
    qreal pixelSize;
    QFont::Weight weight;
  };
  // Example: callout is 12 px on a 13 px base, so on a 16 px base it is 16 × 12 / 13 ≈ 14.77 px,
  // unrounded; title2 on 26 px gives 26 × 17 / 13 = 34.
  for (const Case& c : std::vector<Case>{
           {TextStyle::body, 13, 13, QFont::Normal},
           {TextStyle::title2, 13, 17, QFont::Normal},
           {TextStyle::headline, 13, 13, QFont::DemiBold},
           {TextStyle::callout, 13, 12, QFont::Normal},
           {TextStyle::caption2, 13, 10, QFont::Normal},
           {TextStyle::largeTitle, 13, 26, QFont::Normal},
           // A larger application font scales every style, fractional sizes included.
           {TextStyle::body, 16, 16, QFont::Normal},
           {TextStyle::callout, 16, 16.0 * 12 / 13, QFont::Normal},
           {TextStyle::title2, 26, 34, QFont::Normal},
       }) {
    QFont base(QStringLiteral("DejaVu Sans"));
    // setPixelSize takes an int, which is why every base size here is whole.
    base.setPixelSize(static_cast<int>(c.baseSize));
    const QFont font = textStyleFont(c.style, base);
    // The style's number is streamed so that a failure names its case.
    EXPECT_NEAR(pixelSizeOf(font), c.pixelSize, 1e-3) << static_cast<int>(c.style);
    EXPECT_EQ(font.weight(), c.weight);
    EXPECT_EQ(font.family(), base.family());
  }
}

TEST(TextStyles, ABaseSetInPointsCountsInPixels) {
  QFont base(QStringLiteral("DejaVu Sans"));
  base.setPointSizeF(9.75);  // 13 pixels at 96 dots per inch
  const qreal basePixels = pixelSizeOf(base);
  // The expected size is built from the base's measured pixels rather than a fixed 13, so the
  // check holds whatever resolution turns 9.75 points into pixels.
  EXPECT_NEAR(pixelSizeOf(textStyleFont(TextStyle::title2, base)), basePixels * 17 / 13, 1e-3);
}

}  // namespace
}  // namespace zorvan::shell
