#include "app/desktop/TrayIcon.h"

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

QIcon trayIcon(const TrayDrawingKey& key) {
  QIcon icon;
  const QString name = traySymbolName(key.tier);
  const QColor color = trayColor(key);
  for (const int size : kTrayIconSizes) {
    const QImage image = shell::symbolImage(name, size, color, shell::SymbolWeight::medium);
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QString trayToolTip(const auditcore::Snapshot& snapshot, contracts::AppLanguage language) {
  return QStringLiteral("Zorvan \u00B7 ") +
         QString::fromStdString(contracts::AuditStrings::text(snapshot.state(), language));
}

}  // namespace zorvan::desktop
