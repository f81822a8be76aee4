#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "app/panel/logic/UITheme.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/shell/icons/Symbols.h"
#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::panel {
namespace {

// Symbols the panel draws by name, outside the card's table (which its own test checks): the
// empty states, the card's chevron, and those of the tab bar, footer, list toolbar, chips,
// detail page, overview and timeline.
TEST(PanelSymbols, EveryNameThePanelDrawsIsInTheSet) {
  for (const char* name : {"magnifyingglass",
                           "hand.raised",
                           "doc.text.magnifyingglass",
                           "clock.arrow.circlepath",
                           "chevron.right",
                           "square.grid.2x2.fill",
                           "doc.text",
                           "waveform.path.ecg",
                           "lock.shield",
                           "exclamationmark.triangle",
                           "arrow.clockwise",
                           "gearshape",
                           "xmark.circle.fill",
                           "line.3.horizontal.decrease.circle",
                           "chevron.down",
                           "chevron.up",
                           "link",
                           "xmark",
                           "info.circle",
                           "chevron.backward",
                           "building.2.fill",
                           "checkmark.shield.fill",
                           "questionmark.circle.fill",
                           "internaldrive",
                           "key",
                           "checkmark.seal",
                           "puzzlepiece.extension",
                           "shield",
                           "square.and.arrow.up"}) {
    SCOPED_TRACE(name);
    const QImage image = shell::symbolImage(QString::fromUtf8(name), 16, Qt::black);
    ASSERT_FALSE(image.isNull());
  }
}

// A sheet of every symbol, light and dark, to look at.
TEST(PanelSymbols, SheetOfTheWholeSet) {
  const QStringList names = shell::symbolNames();
  constexpr int kColumns = 6;
  constexpr int kCell = 150;
  const int rows = static_cast<int>((names.size() + kColumns - 1) / kColumns);
  for (const auto& [suffix, palette] :
       {std::pair{"light", shell::lightPalette()}, std::pair{"dark", shell::darkPalette()}}) {
    QImage sheet(kColumns * kCell * 2, rows * 64 * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(palette.color(QPalette::Window));
    QPainter painter(&sheet);
    painter.setFont(UITheme::systemFont(9));
    painter.setPen(palette.color(QPalette::WindowText));
    for (qsizetype i = 0; i < names.size(); ++i) {
      const int x = static_cast<int>(i % kColumns) * kCell;
      const int y = static_cast<int>(i / kColumns) * 64;
      int left = x + 4;
      for (const int size : {16, 28}) {
        painter.drawImage(QPointF(left, y + 30 - size / 2),
                          shell::symbolImage(names[i], size, palette.color(QPalette::WindowText),
                                             shell::SymbolWeight::regular, 2));
        left += size + 8;
      }
      painter.drawText(QRectF(x + 2, y + 46, kCell - 4, 16), Qt::AlignLeft, names[i]);
    }
    painter.end();
    ASSERT_TRUE(sheet.save(testing::artifactPath(QStringLiteral("symbols-%1.png").arg(suffix))));
  }
}

}  // namespace
}  // namespace zorvan::panel
