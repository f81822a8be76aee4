#pragma once

// What an inspection card shows for a finding, as pure functions of the finding and the texts:
//  - kindText: for privacy rows the text of the privacy service, else the info when not empty,
//    else the kind's label; for other rows the kind's label ("network" in "extensions" is labelled
//    as "networkExtension"). Labels are PanelText::sourceLabel().
//  - title: the kind text for the kinds enrollment, dep, status, escrow, deviceLock, eraseDevice,
//    haspersonalrecoverykey and hasinstitutionalrecoverykey, for privacy rows and for rows without
//    a name; else the name.
//  - subtitle: privacy rows their name; enrollment the server host, else the organisation, else
//    the vendor; mdm the organisation, else the server host, else the vendor (the first that is
//    present and not empty); status the text of "disk"; any other row the name when the title is
//    the kind text (else the kind text), then the vendor, each dropped when empty or equal to the
//    title, joined by " · ". May be empty.
//  - stateLabel: valueLabel() of the state for kind "status", else sourceLabel() of the state.
//  - statusColor: the first rule of the colour table that applies (InspectionCardModel.cpp).
//  - symbolName: the symbol of the category, kind or privacy service (the symbol table).
// Comparisons of words are exact and case-sensitive. Pure; any thread.

#include <QColor>
#include <QPalette>
#include <QString>

#include "app/panel/logic/PanelText.h"
#include "auditcore/Finding.h"

namespace zorvan::panel {

enum class StatusTone { secondary, green, orange, accent };

namespace card {

QString kindText(const auditcore::Finding& row, const PanelText& text);
QString title(const auditcore::Finding& row, const PanelText& text);
QString subtitle(const auditcore::Finding& row, const PanelText& text);
QString stateLabel(const auditcore::Finding& row, const PanelText& text);
StatusTone statusColor(const auditcore::Finding& row);
QString symbolName(const auditcore::Finding& row);

}  // namespace card

// The tone's colour in `palette`: secondary foreground, green, orange or the accent.
QColor toneColor(StatusTone tone, const QPalette& palette);

// Everything a card draws, computed once.
struct InspectionCardContent {
  QString symbol;
  QString title;
  QString subtitle;
  QString stateLabel;
  StatusTone tone = StatusTone::secondary;

  static InspectionCardContent of(const auditcore::Finding& row, const PanelText& text);
  // What the card shows besides its title: the subtitle and the state label, each when not
  // empty, joined by " · ".
  QString description() const;
  // The title and the description, joined the same way: all a screen reader needs of a row.
  QString spokenText() const;

  friend bool operator==(const InspectionCardContent&, const InspectionCardContent&) = default;
};

}  // namespace zorvan::panel
