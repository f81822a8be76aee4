#pragma once

// The change timeline's decisions, as pure functions of the history's events, the snapshot and
// the texts:
//  - recentChanges: the events whose time is at least now − days·86,400 (an event exactly at the
//    cutoff is in), in the list's order (newest first as the history gives it). One pass each
//    call; the result points into `events` and is valid while the list is unchanged.
//  - a change's dot: gray when removed, else orange at risk 2 or 3, else green;
//  - its title: the text of the action, " · ", the label of its service (else its kind; "network"
//    in "extensions" as "networkExtension");
//  - its name line: the name that `names` holds for its reference, when it has one;
//  - its values line: before and after, empty ones dropped, each translated, joined by " → ",
//    then " · " and the label of the source (only " · " and the label when both are empty);
//  - a probe's line in the checks block: the label of its source, the text of its status (orange
//    unless "ok", "off" or "missing") and "<ms> ms".
// Words without a translation show as they are. Pure; any thread.

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "app/panel/logic/PanelModel.h"
#include "app/panel/logic/PanelText.h"
#include "auditcore/Change.h"
#include "auditcore/Snapshot.h"

namespace zorvan::panel {

inline constexpr double kSecondsPerDay = 86400;

std::vector<const auditcore::Change*> recentChanges(const std::vector<auditcore::Change>& events,
                                                    int days, double now);

enum class DotTone { gray, orange, green };

struct ChangeRowTexts {
  DotTone dot = DotTone::green;
  QString title;
  std::optional<QString> name;
  QString values;

  friend bool operator==(const ChangeRowTexts&, const ChangeRowTexts&) = default;
};

DotTone dotTone(const auditcore::Change& change);
std::string_view changeLabelKey(const auditcore::Change& change);
ChangeRowTexts changeRowTexts(const auditcore::Change& change, const VisibleNames& names,
                              const PanelText& text);

struct ProbeLine {
  std::string source;
  QString label;
  QString status;
  bool alert = false;  // the status is shown in orange
  QString duration;

  friend bool operator==(const ProbeLine&, const ProbeLine&) = default;
};

std::vector<ProbeLine> probeLines(const auditcore::Snapshot& snapshot, const PanelText& text);

}  // namespace zorvan::panel
