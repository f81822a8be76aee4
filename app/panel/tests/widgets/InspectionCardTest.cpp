/*
 * Exercises InspectionCard in its list and detail variants inside a Column window that copies the
 * popover list's margins and spacing. The tests cover the accessible name and description, the
 * tooltips of each region found through InspectionCardPainter's layout, clicks and keys, hover
 * drawing, height-for-width, and the shadow the card paints on its parent. Column::add only
 * appends cards; show() adds the closing stretch and shows the window, so every card must be added
 * before show() and show() called once. hover() sends synthetic enter and leave events rather than
 * moving the real cursor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/panel/EmptyPanel.h"
#include "app/panel/GlassFrame.h"
#include "app/panel/InspectionCard.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/widgets/AccessibilityWalk.h"
#include "app/shell/managers/AppearancePalettes.h"
#include "contracts/AuditStrings.h"

namespace zorvan::panel {
namespace {

// Title and subtitle carry markup and an ampersand so the tests can check that both are shown and
// spoken literally.
const InspectionCardContent kCard{"doc.text", QStringLiteral("<b>MDM Profile</b>"),
                                  QStringLiteral("Acme & <img src=x>"), QStringLiteral("Installed"),
                                  StatusTone::accent};

// Cards in a column of the popover's width, with the list's 16-pixel margins and 8 between them.
struct Column {
  Column() {
    layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
  }
  InspectionCard* add(const InspectionCardContent& content, CardVariant variant) {
    // Created without a parent; addWidget reparents it to the window, which then owns it.
    auto* card = new InspectionCard(content, variant);
    layout->addWidget(card);
    return card;
  }
  void show(int height = 300) {
    // The stretch keeps each card at its preferred height; a second call would add a second
    // stretch.
    layout->addStretch();
    window.resize(360, height);
    window.show();
    QApplication::processEvents();
  }
  QWidget window;
  QVBoxLayout* layout;
};

void hover(InspectionCard* card, bool inside) {
  if (inside) {
    // The local point (5, 5) and its global mapping place the event inside the card without moving
    // the real cursor.
    QEnterEvent enter(QPointF(5, 5), card->mapToGlobal(QPointF(5, 5)),
                      card->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(card, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
  }
  // Lets the card repaint so the grab that follows sees the new hover state.
  QApplication::processEvents();
}

TEST(InspectionCard, NamesItselfByItsTitle) {
  Column column;
  InspectionCard* card = column.add(kCard, CardVariant::list);
  column.show();
  EXPECT_EQ(card->accessibleName(), kCard.title);
  // Subtitle and state are joined with " · ", with the subtitle's markup and ampersand kept as
  // text.
  EXPECT_EQ(card->accessibleDescription(), QStringLiteral("Acme & <img src=x> · Installed"));
  // Read through QAccessible, as a screen reader would get it, not only from the widget property.
  EXPECT_EQ(testing::accessibleNameOf(card), kCard.title);
}

TEST(InspectionCard, ToolTipsShowMarkupLiterally) {
  Column column;
  InspectionCard* card = column.add(kCard, CardVariant::list);
  column.show();
  // Lays the card out on its own rect, the same one it paints, so the region centres land on the
  // title, the subtitle and the dot.
  const InspectionCardLayout parts =
      InspectionCardPainter::layout(kCard, QRectF(card->rect()), CardVariant::list);
  EXPECT_EQ(testing::shownToolTip(card->toolTipAt(parts.title.center().toPoint())), kCard.title);
  EXPECT_EQ(testing::shownToolTip(card->toolTipAt(parts.subtitle.center().toPoint())),
            kCard.subtitle);
  // The status dot gives no tooltip at all.
  EXPECT_TRUE(card->toolTipAt(parts.dot.center().toPoint()).isEmpty());
}

TEST(InspectionCard, ListCardsAreButtonsAndDetailCardsAreNot) {
  Column column;
  InspectionCard* list = column.add(kCard, CardVariant::list);
  InspectionCard* detail = column.add(kCard, CardVariant::detail);
  column.show();
  QSignalSpy listClicks(list, &InspectionCard::clicked);
  QSignalSpy detailClicks(detail, &InspectionCard::clicked);
  for (InspectionCard* card : {list, detail}) {
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(card, Qt::RightButton, {}, QPoint(20, 20));
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Space);
    QTest::keyClick(card, Qt::Key_Return);
  }
  // Of the four inputs per card, only the right click must not count: left click, Space and Return
  // make three clicks on the list card, and the detail card makes none.
  EXPECT_EQ(listClicks.count(), 3);
  EXPECT_EQ(detailClicks.count(), 0);
  EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus);
  // With NoFocus, setFocus() above leaves the detail card unfocused, so the key clicks reach no
  // handler of it.
  EXPECT_EQ(detail->focusPolicy(), Qt::NoFocus);
}

TEST(InspectionCard, OnlyTheListVariantShowsTheHover) {
  Column column;
  InspectionCard* list = column.add(kCard, CardVariant::list);
  InspectionCard* detail = column.add(kCard, CardVariant::detail);
  column.show();
  for (InspectionCard* card : {list, detail}) {
    const QImage resting = card->grab().toImage();
    hover(card, true);
    EXPECT_TRUE(card->hovering());
    const QImage hovered = card->grab().toImage();
    // Hovering must change the list card's pixels and leave the detail card's unchanged.
    EXPECT_EQ(resting == hovered, card == detail);
    hover(card, false);
    EXPECT_FALSE(card->hovering());
    // Leaving must restore the resting image exactly, pixel for pixel.
    EXPECT_EQ(card->grab().toImage(), resting);
  }
}

TEST(InspectionCard, DetailCardsTakeTheHeightTheirLinesNeed) {
  InspectionCardContent longer = kCard;
  longer.title = QStringLiteral(
      "Privacy Preferences Policy Control for the management agent of the organisation");
  Column column;
  InspectionCard* list = column.add(longer, CardVariant::list);
  InspectionCard* detail = column.add(longer, CardVariant::detail);
  column.show();
  // Both heights must equal heightForWidth; the long title must make the detail card taller, while
  // the list card does not grow to fit it.
  EXPECT_EQ(list->height(), list->heightForWidth(list->width()));
  EXPECT_GT(detail->height(), list->height());
  EXPECT_EQ(detail->height(), detail->heightForWidth(detail->width()));
}

TEST(InspectionCard, CastsItsShadowOnItsParent) {
  Column column;
  InspectionCard* card = column.add(kCard, CardVariant::list);
  column.show();
  // Hovered first, so the shadow measured is the one drawn while hovered.
  hover(card, true);
  const QImage window = column.window.grab().toImage();
  const QRect frame = card->geometry();
  // One pixel just under the card's bottom edge and one well below it: the nearer one must be
  // darker, which only a shadow drawn on the parent explains.
  const QColor below = window.pixelColor(frame.center().x(), frame.bottom() + 3);
  const QColor clear = window.pixelColor(frame.center().x(), frame.bottom() + 60);
  EXPECT_LT(below.lightness(), clear.lightness());
}

TEST(InspectionCard, AccessibilityOfThePanelPieces) {
  Column column;
  column.add(kCard, CardVariant::list);
  column.add(kCard, CardVariant::detail);
  column.layout->addWidget(
      new EmptyPanel({"magnifyingglass", "Nothing", QStringLiteral("A note")}));
  column.layout->addWidget(new GlassFrame(LiquidGlassInputModifier{true, 8}));
  column.show(600);
  // The walk covers both card variants, an EmptyPanel and a GlassFrame, and must report nothing.
  EXPECT_EQ(testing::unnamedControls(&column.window), QStringList());
  EXPECT_EQ(testing::checkablesWithoutToggled(&column.window), QStringList());
  // The walk does find what it looks for.
  auto* unnamed = new QToolButton(&column.window);
  unnamed->setCheckable(true);
  unnamed->show();
  EXPECT_EQ(testing::unnamedControls(&column.window).size(), 1);
  EXPECT_EQ(testing::checkablesWithoutToggled(&column.window).size(), 1);
}

// List cards resting and hovered and a detail card, English and Japanese, light and dark, as
// widgets with their shadows.
TEST(InspectionCard, Screenshots) {
  for (const contracts::AppLanguage language :
       {contracts::AppLanguage(contracts::AppLanguage::english),
        contracts::AppLanguage(contracts::AppLanguage::japanese)}) {
    const auto text = [language](std::string_view key) {
      return QString::fromStdString(contracts::AuditStrings::text(key, language));
    };
    // The card's text comes from the language's strings, so each language gets its own image.
    const InspectionCardContent content{
        "lock.shield", text("escrow"),
        QStringLiteral("com.jamfsoftware.filevault.escrow · Jamf Pro"), text("configured"),
        StatusTone::orange};
    for (const auto& [scheme, palette] :
         {std::pair{"light", shell::lightPalette()}, std::pair{"dark", shell::darkPalette()}}) {
      QApplication::setPalette(palette);
      Column column;
      column.add(content, CardVariant::list);
      InspectionCard* hovered = column.add(content, CardVariant::list);
      column.add(content, CardVariant::detail);
      column.show(220);
      // The middle card is hovered, so one image shows a resting list card, a hovered list card
      // and a detail card.
      hover(hovered, true);
      const QString name = QStringLiteral("card-widgets-%1-%2.png")
                               .arg(QString::fromUtf8(language.rawValue().data(),
                                                      qsizetype(language.rawValue().size())),
                                    QString::fromUtf8(scheme));
      ASSERT_TRUE(column.window.grab().save(testing::artifactPath(name)));
    }
  }
  QApplication::setPalette(shell::lightPalette());
}

}  // namespace
}  // namespace zorvan::panel
