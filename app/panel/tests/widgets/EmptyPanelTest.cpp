/*
 * Checks how EmptyPanel lays out its two labels, the second holding the optional note, by placing
 * it in a Shown column the size of the popover and reading label visibility, margins, spacing and
 * geometry once the layout has run. Shown keeps the column as a member and parents the panel to
 * it, so each test builds one on the stack and scope tears both down. The screenshot test covers
 * every combination of language, palette and note, writing one image each. It then restores the
 * light palette, because QApplication's palette is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/panel/EmptyPanel.h"
#include "app/panel/StyledLabel.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/shell/managers/AppearancePalettes.h"
#include "contracts/AuditStrings.h"

namespace zorvan::panel {
namespace {

// The tests index the result by position: the second label is the note, which exists even without
// a note but stays hidden.
QList<QLabel*> labelsOf(const EmptyPanel& panel) { return panel.findChildren<QLabel*>(); }

// The panel inside a list column of the popover's width, laid out as a layout would.
struct Shown {
  // column is declared before panel, so it is already constructed when this initializer parents
  // the panel to it; swapping the two members would hand EmptyPanel a parent that does not exist
  // yet.
  explicit Shown(const EmptyPanelContent& content) : panel(new EmptyPanel(content, &column)) {
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // The stretch keeps the panel at its preferred height at the top instead of filling all 530
    // pixels, so the height checks below measure the panel itself.
    layout->addStretch();
    column.resize(360, 530);
    column.show();
    // Lets show and the layout finish before any test reads a geometry.
    QApplication::processEvents();
  }
  QWidget column;
  EmptyPanel* panel;
};

TEST(EmptyPanel, WithoutANoteShowsSymbolAndTitleWithTheFullPadding) {
  Shown shown({"magnifyingglass", "No matching findings", std::nullopt});
  const QList<QLabel*> labels = labelsOf(*shown.panel);
  ASSERT_EQ(labels.size(), 2);
  EXPECT_TRUE(labels[0]->isVisible());
  EXPECT_FALSE(labels[1]->isVisible());
  const QMargins margins = shown.panel->layout()->contentsMargins();
  EXPECT_EQ(margins, QMargins(20, 42, 20, 42));
  EXPECT_EQ(shown.panel->layout()->spacing(), 9);
  // The first label's bottom edge plus one, plus the 42-pixel bottom margin, must equal the panel
  // height, so the hidden note adds neither its height nor the 9-pixel spacing.
  EXPECT_EQ(labels[0]->geometry().bottom() + 1 + 42, shown.panel->height());
}

TEST(EmptyPanel, ALongNoteWrapsAndIsNeverCut) {
  const QString note = QStringLiteral(
      "Turn on deep scan to also see the permissions recorded on this Mac and compare them with "
      "the managed ones. This sentence is here only to need several lines in a narrow panel.");
  Shown shown({"hand.raised", "No managed privacy permissions", note});
  QLabel* label = labelsOf(*shown.panel)[1];
  ASSERT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), note);
  // The label must be at least as tall as its own height-for-width at its actual width, so no
  // wrapped line is cut off.
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  // Taller than two lines, so the note really wrapped rather than fitting on one line.
  EXPECT_GT(label->height(), 2 * label->fontMetrics().height());
  // 360 pixels of column minus the 20-pixel margin on each side leaves at most 320 for the note.
  EXPECT_LE(label->width(), 360 - 2 * 20);
}

TEST(EmptyPanel, TextThatLooksLikeMarkupStaysText) {
  Shown shown({"doc.text.magnifyingglass", "<b>bold</b>", QStringLiteral("<img src=x>")});
  // Plain text format is what makes "<b>bold</b>" and the image tag show as typed instead of being
  // rendered.
  for (QLabel* label : labelsOf(*shown.panel)) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// With and without a note, English and Japanese, light and dark.
TEST(EmptyPanel, Screenshots) {
  for (const contracts::AppLanguage language :
       {contracts::AppLanguage(contracts::AppLanguage::english),
        contracts::AppLanguage(contracts::AppLanguage::japanese)}) {
    const auto text = [language](std::string_view key) {
      return QString::fromStdString(contracts::AuditStrings::text(key, language));
    };
    for (const auto& [scheme, palette] :
         {std::pair{"light", shell::lightPalette()}, std::pair{"dark", shell::darkPalette()}}) {
      QApplication::setPalette(palette);
      for (const bool withNote : {false, true}) {
        const EmptyPanelContent content =
            withNote
                ? EmptyPanelContent{"hand.raised", text("noManagedAccess"), text("compareHint")}
                : EmptyPanelContent{"magnifyingglass", text("noMatch"), std::nullopt};
        Shown shown(content);
        // Shrinks the column to the panel's own height at 360 wide plus 20 pixels, so the image
        // holds the panel and little empty space.
        shown.column.resize(360, shown.panel->heightForWidth(360) + 20);
        QApplication::processEvents();
        const QString name = QStringLiteral("empty-panel-%1-%2-%3.png")
                                 .arg(QString::fromUtf8(language.rawValue().data(),
                                                        qsizetype(language.rawValue().size())),
                                      QString::fromUtf8(scheme),
                                      withNote ? QStringLiteral("note") : QStringLiteral("plain"));
        ASSERT_TRUE(shown.column.grab().save(testing::artifactPath(name)));
      }
    }
  }
  // The palette is global, so later tests would otherwise inherit the dark one from the last pass.
  QApplication::setPalette(shell::lightPalette());
}

}  // namespace
}  // namespace zorvan::panel
