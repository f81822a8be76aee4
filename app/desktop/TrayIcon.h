// What the tray item shows, decided without widgets: the tier drawn, the shield's symbol and
// colour, the drawn icon and the tooltip text.
//
// Tier: -1 before the first scan result (the snapshot was never updated) or after a failed scan,
// whatever came before; otherwise the snapshot's tier (0, 1 or 2).
// Drawing: tier -1 is the outline "shield" in the foreground colour of the scheme in effect (the
// tray's own colour) over an edge in the other scheme's foreground (trayEdgeColor), one pixel wide
// up to 32 pixels and two above: the scheme is the application's choice, not the tray's, and the
// edge keeps the outline legible on a light and on a dark tray alike. Tiers 0, 1 and 2 are the
// filled "shield.fill" in green, orange and red, without an edge. A drawn pixmap cannot follow
// the panel's colours by itself, so a drawing is keyed by the tier and the scheme together.
// Tooltip: "Zorvan · " and the text of the snapshot's state ("managedMac" for enrollment "yes",
// "unmanaged" for "no", "uncertain" otherwise) in the given language.
//
// trayIcon() needs a QGuiApplication; the rest is pure.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include "app/shell/managers/AppearancePalettes.h"
#include "auditcore/Snapshot.h"
#include "contracts/AppLanguage.h"

namespace zorvan::desktop {

inline constexpr int kUnknownTier = -1;
// The tray hosts ask for these sizes (in pixels); more are scaled from the nearest.
inline constexpr int kTrayIconSizes[] = {16, 22, 24, 32, 48, 64};

struct TrayDrawingKey {
  int tier = kUnknownTier;
  shell::ColorScheme scheme = shell::ColorScheme::light;

  friend bool operator==(const TrayDrawingKey&, const TrayDrawingKey&) = default;
};

int trayTier(const auditcore::Snapshot& snapshot, bool failure);
QString traySymbolName(int tier);
QColor trayColor(const TrayDrawingKey& key);
// The outline's edge; an invalid colour for the filled tiers, which have none.
QColor trayEdgeColor(const TrayDrawingKey& key);
QIcon trayIcon(const TrayDrawingKey& key);

QString trayToolTip(const auditcore::Snapshot& snapshot, contracts::AppLanguage language);

}  // namespace zorvan::desktop
