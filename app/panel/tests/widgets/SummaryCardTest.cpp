/*
 * Checks the summary card two ways: as a rendered image (1020 pixels wide at device pixel ratio 2,
 * with the gradient's corner colour, encoded as PNG) and as a live widget whose non-empty labels,
 * all plain text, must match the expected texts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "app/panel/SummaryCard.h"
#include "app/panel/tests/PanelTestSupport.h"

namespace zorvan::panel {
namespace {

PanelText english() {
  return PanelText(contracts::AuditStrings::values(), contracts::AppLanguage::english);
}

TEST(SummaryCard, RendersAt1020PixelsWideWithItsTexts) {
  const SummaryCardValues values{"no", 0, true, 0, 30};
  const SummaryCardTexts texts = SummaryCardTexts::of(values, english());
  const QImage image = summaryImage(values, texts);
  EXPECT_EQ(image.width(), 1020);
  // The image is drawn at ratio 2, so its pixel height must exceed twice the card's padding and
  // spacing.
  EXPECT_GT(image.height(), 2 * (2 * SummaryCard::kPadding + 5 * SummaryCard::kSpacing));
  EXPECT_EQ(image.devicePixelRatio(), 2.0);
  // The gradient's top-left colour fills the corner.
  EXPECT_EQ(image.pixelColor(1, 1).red(), qRound(0.07 * 255));
  const QByteArray png = pngData(image);
  ASSERT_FALSE(png.isEmpty());
  EXPECT_TRUE(png.startsWith("\x89PNG"));
  // A null image must encode to empty data rather than to a bare header.
  EXPECT_TRUE(pngData(QImage()).isEmpty());

  SummaryCard card(values, texts);
  QStringList shown;
  for (QLabel* label : card.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) shown.append(label->text());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }
  // Both lists are sorted, so the order in which findChildren returns the labels does not matter.
  shown.sort();
  QStringList expected{"Zorvan",  "zorvan.example",    "Not managed", "Exposure score",
                       "0 / 100", "History · 30 days", "0",           "Partial"};
  expected.sort();
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace zorvan::panel
