#pragma once

// What the detail page of a finding lists beside its card, as pure functions of the finding, the
// snapshot and the texts:
//  - detailFacts: in this order, each only when its condition holds: source (the snapshot knows the
//    row's probe), type (as source, for kinds other than enrollment, dep and status; "network" in
//    "extensions" labelled as "networkExtension"), organisation (present), vendor (not empty;
//    labelled "managementPlatform" for the kinds enrollment and mdm, else "vendorLabel"), server
//    host (present), profile (origin present, not empty and other than the name), app (privacy
//    rows with a name). Values are shown as they are, except source and type, which are labels.
//  - detailInfo: the info, unchanged, of a row outside "privacy" when it is not empty.
//  - teamAppsLine: the text of "teamExamples", a space and the team apps joined by " · ", when the
//    row lists any.
//  - comparisonRows: only with deep scanning on and when the snapshot relates other findings to
//    the row: the row itself, then those findings in the snapshot's order; each labelled by its
//    probe's source (else its kind), valued by the text of its state. Empty otherwise.
// Pure; any thread.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/logic/PanelText.h"
#include "auditcore/Finding.h"
#include "auditcore/Snapshot.h"

namespace zorvan::panel {

struct FactRow {
  std::string id;  // the finding's id in a comparison; empty for facts
  QString label;
  QString value;

  friend bool operator==(const FactRow&, const FactRow&) = default;
};

std::vector<FactRow> detailFacts(const auditcore::Finding& row, const auditcore::Snapshot& snapshot,
                                 const PanelText& text);
std::optional<QString> detailInfo(const auditcore::Finding& row);
std::optional<QString> teamAppsLine(const auditcore::Finding& row, const PanelText& text);
std::vector<FactRow> comparisonRows(const auditcore::Finding& row,
                                    const auditcore::Snapshot& snapshot, bool deep,
                                    const PanelText& text);

// The label key of a kind: "networkExtension" for "network" in "extensions", else the kind.
std::string_view kindLabelKey(const std::string& category, const std::string& kind);

}  // namespace zorvan::panel
