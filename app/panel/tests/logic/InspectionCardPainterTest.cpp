/*
 * Tests the card text fitting and card geometry, then renders every sample card to PNG files for
 * visual inspection. fitText first shrinks the font down to a minimum scale. Only then does it cut
 * the text with an ellipsis: one-line text in the middle, wrapped text on its last allowed line.
 * InspectionCardPainter::layout places icon, title, dot, state, subtitle and, for list cards, a
 * chevron. heightForWidth gives the row height, which the screenshot test uses to stack cards
 * before painting them in light and dark palettes and in two languages.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <vector>

#include "app/panel/logic/InspectionCardPainter.h"
#include "app/panel/logic/UITheme.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"
#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::panel {
namespace {

using auditcore::Finding;
using testing::finding;
using testing::withRisk;
using testing::withVendor;

// The horizontal ellipsis character that marks cut text.
const QString kEllipsis(QChar(0x2026));

// fitText takes the width, the maximum line count and the minimum font scale. At natural width + 1
// the 13 px font is untouched. At 92 % it shrinks but stays at or above 13 × 0.86. At 50 % it sits
// at the minimum scale and cuts in the middle, keeping the start and end of the identifier.
TEST(CardText, OneLineShrinksBeforeItIsCutInTheMiddle) {
  const QFont font = UITheme::bodyBoldFont();
  const QString text = QStringLiteral("com.example.network.extension.identifier");
  const qreal natural = QFontMetricsF(font).horizontalAdvance(text);

  const CardTextLines fits = fitText(text, font, natural + 1, 1, 0.86);
  EXPECT_EQ(fits.lines, QStringList{text});
  EXPECT_EQ(fits.font.pixelSize(), 13);

  const CardTextLines shrunk = fitText(text, font, natural * 0.92, 1, 0.86);
  EXPECT_EQ(shrunk.lines, QStringList{text});
  EXPECT_LT(UITheme::pixelSizeOf(shrunk.font), 13);
  // The 0.01 slack allows for rounding of the fractional pixel size.
  EXPECT_GE(UITheme::pixelSizeOf(shrunk.font), 13 * 0.86 - 0.01);

  const CardTextLines cut = fitText(text, font, natural * 0.5, 1, 0.86);
  ASSERT_EQ(cut.lines.size(), 1);
  EXPECT_NEAR(UITheme::pixelSizeOf(cut.font), 13 * 0.86, 0.01);
  EXPECT_TRUE(cut.lines[0].contains(kEllipsis));
  EXPECT_TRUE(cut.lines[0].startsWith(QStringLiteral("com.")));
  EXPECT_TRUE(cut.lines[0].endsWith(QStringLiteral("fier")));
  // Even after cutting, the line must fit the requested width in the shrunk font.
  EXPECT_LE(QFontMetricsF(cut.font).horizontalAdvance(cut.lines[0]), natural * 0.5);

  // A minimum scale of 1.0 forbids shrinking, so the 11 px sub font is kept and cutting is the
  // only way to fit.
  const CardTextLines unshrinkable = fitText(text, UITheme::subFont(), 60, 1, 1.0);
  EXPECT_EQ(unshrinkable.font.pixelSize(), 11);
  EXPECT_TRUE(unshrinkable.lines[0].contains(kEllipsis));

  // In one-line mode a newline becomes a space, and empty text yields no lines rather than one
  // empty line.
  EXPECT_EQ(fitText(QStringLiteral("two\nlines"), font, 500, 1, 1).lines, QStringList{"two lines"});
  EXPECT_TRUE(fitText(QString(), font, 500, 1, 1).lines.isEmpty());
}

// The width holds three words. Two words fit on one line. Seven words wrap to three lines with no
// ellipsis. Twenty words fill three lines and only the third is cut. With minimum scale 1 the font
// never changes, and in multi-line mode newlines stay line breaks.
TEST(CardText, DetailWrapsToThreeLinesAndCutsTheThird) {
  const QFont font = UITheme::bodyBoldFont();
  const QString word = QStringLiteral("Configuration ");
  const qreal width = QFontMetricsF(font).horizontalAdvance(word.repeated(3));
  EXPECT_EQ(fitText(word.repeated(2).trimmed(), font, width, 3, 1).lines.size(), 1);
  const CardTextLines wrapped = fitText(word.repeated(7).trimmed(), font, width, 3, 1);
  EXPECT_EQ(wrapped.lines.size(), 3);
  EXPECT_FALSE(wrapped.lines.join(u' ').contains(kEllipsis));
  const CardTextLines cut = fitText(word.repeated(20).trimmed(), font, width, 3, 1);
  ASSERT_EQ(cut.lines.size(), 3);
  EXPECT_FALSE(cut.lines[1].contains(kEllipsis));
  EXPECT_TRUE(cut.lines[2].contains(kEllipsis));
  EXPECT_EQ(cut.font, font);
  EXPECT_EQ(fitText(QStringLiteral("first\nsecond"), font, 500, 3, 1).lines,
            (QStringList{"first", "second"}));
}

// A list card reserves a chevron and gives the title less width than a detail card. Both variants
// keep icon, title, dot and state in left-to-right order, with the subtitle under the title.
TEST(CardLayout, ListCardsHaveAChevronAndOneLineEach) {
  const InspectionCardContent content{"doc.text", QStringLiteral("A title"),
                                      QStringLiteral("A subtitle"), QStringLiteral("Installed"),
                                      StatusTone::accent};
  // 328 × 47 is the panel card width and the minimum list row height.
  const QRectF rect(0, 0, 328, 47);
  const InspectionCardLayout list = InspectionCardPainter::layout(content, rect, CardVariant::list);
  const InspectionCardLayout detail =
      InspectionCardPainter::layout(content, rect, CardVariant::detail);
  EXPECT_FALSE(list.chevron.isEmpty());
  EXPECT_TRUE(detail.chevron.isEmpty());
  EXPECT_GT(detail.title.width(), list.title.width());
  for (const InspectionCardLayout& layout : {list, detail}) {
    EXPECT_LT(layout.icon.right(), layout.title.left());
    EXPECT_LT(layout.title.right(), layout.dot.left());
    EXPECT_LT(layout.dot.right(), layout.state.left());
    EXPECT_GE(layout.subtitle.top(), layout.title.bottom());
  }
  // Lines are as high as the font says; a list row never grows with its text and never falls
  // below 47.
  const qreal rowHeight = InspectionCardPainter::heightForWidth(content, 328, CardVariant::list);
  EXPECT_GE(rowHeight, 47);
  InspectionCardContent longer = content;
  longer.title = QStringLiteral("Privacy Preferences Policy Control for the management agent");
  // A long title is cut to one line in a list row, so the height stays the same. The detail
  // variant wraps it and grows.
  EXPECT_EQ(InspectionCardPainter::heightForWidth(longer, 328, CardVariant::list), rowHeight);
  EXPECT_GT(InspectionCardPainter::heightForWidth(longer, 328, CardVariant::detail), rowHeight);
  InspectionCardContent tiny = content;
  tiny.title = QStringLiteral("A");
  tiny.subtitle.clear();
  // A one-letter title with no subtitle still gets the 47-point floor.
  EXPECT_EQ(InspectionCardPainter::heightForWidth(tiny, 328, CardVariant::list), 47);
  InspectionCardContent bare = content;
  bare.subtitle.clear();
  // Without a subtitle the layout leaves the subtitle rectangle empty, so nothing is drawn there.
  EXPECT_TRUE(InspectionCardPainter::layout(bare, rect, CardVariant::list).subtitle.isEmpty());
}

// Cards of every tone and state, in English and Japanese, light and dark: list resting, list
// hovered (accent), detail.
TEST(CardScreenshots, EveryStateInBothLanguagesAndSchemes) {
  // The rows cover an MDM profile with organisation and vendor, disk status yes and no, a privacy
  // grant, a high-risk root certificate, an unknown agent, a very long identifier with a long
  // vendor, and markup in both name and vendor.
  Finding mdm = withVendor(finding("1", "profiles", "mdm", "MDM", "configured"), "Jamf Pro");
  mdm.organization = "Acme Corporation";
  Finding camera = finding("2", "privacy", "user", "us.zoom.xos", "allow");
  camera.info = "Camera";
  const std::vector<Finding> rows = {
      mdm,
      finding("3", "disk", "status", "", "yes"),
      finding("4", "disk", "status", "", "no"),
      camera,
      withRisk(finding("5", "certificates", "rootCA", "Acme Root CA", "trusted"), 3),
      withVendor(finding("6", "agents", "agent", "Fleet / osquery", "unknown"), "Fleet"),
      withVendor(finding("7", "extensions", "network",
                         "com.example.enterprise.networking.extension.tunnel.provider", "active"),
                 "Example Networks Incorporated"),
      withVendor(
          finding("8", "preferences", "managedPreference", "<b>bold</b> & <i>x</i>", "configured"),
          "<img src=x>"),
  };
  // Card width and gap between cards, in logical pixels.
  constexpr qreal kWidth = 328;
  constexpr qreal kGap = 14;
  for (const contracts::AppLanguage language :
       {contracts::AppLanguage(contracts::AppLanguage::english),
        contracts::AppLanguage(contracts::AppLanguage::japanese)}) {
    // Labels come from the shared audit strings in the chosen language, so one loop renders each
    // language.
    const PanelText text(contracts::AuditStrings::values(), language);
    for (const auto& [scheme, palette] :
         {std::pair{"light", shell::lightPalette()}, std::pair{"dark", shell::darkPalette()}}) {
      std::vector<InspectionCardContent> contents;
      // The height is pre-summed from detail heights plus gaps, the same steps the paint loop
      // advances by, so every card fits in the image.
      qreal height = kGap;
      for (const Finding& row : rows) {
        contents.push_back(InspectionCardContent::of(row, text));
        height +=
            InspectionCardPainter::heightForWidth(contents.back(), kWidth, CardVariant::detail) +
            kGap;
      }
      // Three columns and four gaps wide, doubled in both directions to match the device pixel
      // ratio of 2 set next. Painting stays in logical coordinates and comes out at double
      // resolution.
      QImage image(static_cast<int>((3 * kWidth + 4 * kGap) * 2), static_cast<int>(height * 2),
                   QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(2);
      // Filling with the Window colour shows the cards against the panel background of each
      // scheme.
      image.fill(palette.color(QPalette::Window));
      QPainter painter(&image);
      // One painter object draws every card across the loop.
      InspectionCardPainter cards;
      qreal y = kGap;
      for (const InspectionCardContent& content : contents) {
        const qreal detailHeight =
            InspectionCardPainter::heightForWidth(content, kWidth, CardVariant::detail);
        const qreal listHeight =
            InspectionCardPainter::heightForWidth(content, kWidth, CardVariant::list);
        // The first two columns are the list variant at list height, resting and then hovered. The
        // third column is the detail variant at its own height.
        cards.paint(painter, {kGap, y, kWidth, listHeight}, content, CardVariant::list, false,
                    palette);
        cards.paint(painter, {2 * kGap + kWidth, y, kWidth, listHeight}, content, CardVariant::list,
                    true, palette);
        cards.paint(painter, {3 * kGap + 2 * kWidth, y, kWidth, detailHeight}, content,
                    CardVariant::detail, false, palette);
        // Each row of three advances by the detail height, so the three columns share a top edge.
        y += detailHeight + kGap;
      }
      // The QPainter must end before the image is saved, or drawing may still be pending.
      painter.end();
      // The file name is cards-<language raw value>-<scheme>.png. The raw value is converted with
      // its explicit size rather than relying on a terminator.
      const QString name =
          QStringLiteral("cards-%1-%2.png")
              .arg(QString::fromUtf8(language.rawValue().data(),
                                     static_cast<qsizetype>(language.rawValue().size())),
                   QString::fromUtf8(scheme));
      // ASSERT makes a failed write fail the test instead of passing silently.
      ASSERT_TRUE(image.save(testing::artifactPath(name)));
    }
  }
}

}  // namespace
}  // namespace zorvan::panel
