#pragma once

// What the management overview shows, computed from the overview of the snapshot, the checks the
// user shows and whether the first result is still awaited. The overview widget only places it.
//
//  - Awaiting the first result: the snapshot was never updated and no scan failed.
//  - Enrollment card: icon and title test the awaiting state first (no icon, "scanning"), then
//    "yes" (building, accent, "managedTitle"), "no" (shield, green, "personalTitle"), anything
//    else (question mark, orange, "unknownTitle"). The body tests "yes" first (the four identity
//    rows, also while awaiting), then the awaiting state (nothing), then "no" (the personal hint
//    and the automated-enrollment row), else the unknown hint and the scan button.
//  - Identity rows: the value verbatim, or the text of "notVisible" in the secondary tone when
//    absent; the shown value is the tooltip; object name "overview-" + label key.
//  - Tiles, for the shown checks among profiles, privacy and agents: the count in plain decimal,
//    or an em dash in the secondary tone with the "partial" tooltip; privacy at 1 or more orange.
//  - Security card, when disk, certificates or extensions are shown; "seeAll" only for disk or
//    certificates. FileVault and escrow show the em dash while awaiting; the FileVault value is
//    the display label of the disk state, with the green dot for "yes"; escrow is orange when
//    "configured".
//
// OverviewContent gathers all of it; two contents have the same shape when they need the same
// widgets (sameOverviewShape()), so the view updates what it shows in place and builds its page
// anew only when the shape changes.
//
// Pure functions; MetricHover is a small value.

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/logic/PanelText.h"
#include "auditcore/ManagementOverview.h"
#include "auditcore/Snapshot.h"

namespace zorvan::panel {

inline constexpr char16_t kPlaceholder = u'\u2014';

enum class OverviewTone { primary, secondary, accent, green, orange };

enum class EnrollmentBody { identity, none, personal, unknown };

struct EnrollmentPresentation {
  std::optional<QString> icon;
  OverviewTone iconTone = OverviewTone::secondary;
  QString titleKey;
  EnrollmentBody body = EnrollmentBody::none;

  friend bool operator==(const EnrollmentPresentation&, const EnrollmentPresentation&) = default;
};

struct IdentityRow {
  QString objectName;
  QString label;
  QString value;
  bool present = false;  // absent values show "notVisible" in the secondary tone

  friend bool operator==(const IdentityRow&, const IdentityRow&) = default;
};

struct MetricTile {
  QString id;  // the check it opens
  QString objectName;
  QString number;
  QString label;
  QString toolTip;
  OverviewTone tone = OverviewTone::primary;

  friend bool operator==(const MetricTile&, const MetricTile&) = default;
};

struct SecurityRow {
  QString objectName;
  QString icon;
  QString label;
  QString value;
  OverviewTone tone = OverviewTone::secondary;
  bool dot = false;
  QString opens;

  friend bool operator==(const SecurityRow&, const SecurityRow&) = default;
};

struct SecurityCard {
  bool seeAll = false;
  std::vector<SecurityRow> rows;
};

bool awaitingFirstResult(const auditcore::Snapshot& snapshot, bool failure);
EnrollmentPresentation enrollmentPresentation(const std::string& enrolled, bool awaiting);
// The rows of the body: four for identity, the automated-enrollment row for personal, else none.
std::vector<IdentityRow> identityRows(const auditcore::ManagementOverview& summary,
                                      EnrollmentBody body, const PanelText& text);
std::vector<MetricTile> metricTiles(const auditcore::ManagementOverview& summary,
                                    const QStringList& enabled, const PanelText& text);
std::optional<SecurityCard> securityCard(const auditcore::ManagementOverview& summary,
                                         const QStringList& enabled, bool awaiting,
                                         const PanelText& text);

// The tone's colour in `palette`.
QColor overviewColor(OverviewTone tone, const QPalette& palette);

// Everything the overview shows for a snapshot, the failure flag and the shown checks.
struct OverviewContent {
  EnrollmentPresentation enrollment;
  std::vector<IdentityRow> identity;
  std::vector<MetricTile> tiles;
  std::optional<SecurityCard> security;

  static OverviewContent of(const auditcore::Snapshot& snapshot, bool failure,
                            const QStringList& enabled, const PanelText& text);
};

// Whether two contents need the same widgets: the same body, an icon in both or in neither, the
// same identity rows, tiles and security rows by name, and the security card and its "seeAll" link
// in both or in neither. Texts, numbers, tones, icons and the dot may differ.
bool sameOverviewShape(const OverviewContent& a, const OverviewContent& b);

// The tile under the pointer. Leaving a tile clears only that tile, so moving straight from one
// tile to the next keeps the new one whatever order the two events arrive in.
class MetricHover {
 public:
  void enter(const QString& id) { m_hovered = id; }
  void leave(const QString& id) {
    if (m_hovered == id) m_hovered.reset();
  }
  const std::optional<QString>& hovered() const { return m_hovered; }
  bool isHovered(const QString& id) const { return m_hovered == id; }

 private:
  std::optional<QString> m_hovered;
};

}  // namespace zorvan::panel
