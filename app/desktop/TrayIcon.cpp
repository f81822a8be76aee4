/*
 * Derives the tray's tier from a snapshot, then the symbol name and colours from the tier and
 * scheme. It renders one plain or edged image per tray size into a QIcon; the tooltip joins the
 * name with the state's localized text.
 */
#include "app/desktop/TrayIcon.h"

#include <QPainter>
#include <QPixmap>

#include "app/panel/logic/UITheme.h"
#include "app/shell/icons/Symbols.h"
#include "contracts/AuditStrings.h"

namespace zorvan::desktop {

int trayTier(const auditcore::Snapshot& snapshot, bool failure) {
  if (!snapshot.updated() || failure) return kUnknownTier;
  return snapshot.tier();
}

QString traySymbolName(int tier) {
  return tier == kUnknownTier ? QStringLiteral("shield") : QStringLiteral("shield.fill");
}

QColor trayColor(const TrayDrawingKey& key) {
  const QPalette palette =
      key.scheme == shell::ColorScheme::dark ? shell::darkPalette() : shell::lightPalette();
  // Any tier other than 0, 1 or 2 falls to the scheme's WindowText colour.
  switch (key.tier) {
    case 0:
      return panel::UITheme::green(palette);
    case 1:
      return panel::UITheme::orange(palette);
    case 2:
      // The theme has no red of its own: the system red, brighter on a dark bar as its green is.
      return key.scheme == shell::ColorScheme::dark ? QColor(255, 69, 58) : QColor(230, 50, 40);
    default:
      return palette.color(QPalette::WindowText);
  }
}

QColor trayEdgeColor(const TrayDrawingKey& key) {
  // Only the outline tier gets an edge; the invalid QColor returned here is what trayIcon tests
  // with isValid().
  if (key.tier != kUnknownTier) return {};
  const QPalette other =
      key.scheme == shell::ColorScheme::dark ? shell::lightPalette() : shell::darkPalette();
  return other.color(QPalette::WindowText);
}

namespace {

// The symbol over copies of itself in `edge`, shifted by up to `width` pixels every way.
QImage edged(const QImage& symbol, const QImage& edge, int width) {
  QImage image(symbol.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Width 1 draws the edge eight times around the symbol and width 2 draws it twenty-four times:
  // (2w+1)² minus the centre, giving a w-pixel halo.
  for (int dy = -width; dy <= width; ++dy) {
    for (int dx = -width; dx <= width; ++dx) {
      if (dx != 0 || dy != 0) painter.drawImage(QPoint(dx, dy), edge);
    }
  }
  // Drawn last, so the symbol covers the inner parts of the edge copies.
  painter.drawImage(QPoint(0, 0), symbol);
  return image;
}

}  // namespace

QIcon trayIcon(const TrayDrawingKey& key) {
  QIcon icon;
  const QString name = traySymbolName(key.tier);
  const QColor color = trayColor(key);
  const QColor edge = trayEdgeColor(key);
  for (const int size : kTrayIconSizes) {
    QImage image = shell::symbolImage(name, size, color, shell::SymbolWeight::medium);
    // A size the symbol renderer cannot produce is skipped instead of being added as an empty
    // pixmap.
    if (image.isNull()) continue;
    if (edge.isValid()) {
      image = edged(image, shell::symbolImage(name, size, edge, shell::SymbolWeight::medium),
                    size > 32 ? 2 : 1);
    }
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QString trayToolTip(const auditcore::Snapshot& snapshot, contracts::AppLanguage language) {
  // QString::fromStdString reads the localized text as UTF-8.
  return QStringLiteral("Zorvan \u00B7 ") +
         QString::fromStdString(contracts::AuditStrings::text(snapshot.state(), language));
}

}  // namespace zorvan::desktop
