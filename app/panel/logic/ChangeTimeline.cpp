#include "app/panel/logic/ChangeTimeline.h"

#include <QStringList>
#include <array>

#include "app/panel/logic/DetailFacts.h"
#include "app/shell/text/QtText.h"

namespace zorvan::panel {
namespace {

// Statuses of a probe that ran as expected, or was not meant to run; any other one is a warning.
constexpr std::array<std::string_view, 3> kQuietStatuses{"ok", "off", "missing"};

}  // namespace

std::vector<const auditcore::Change*> recentChanges(const std::vector<auditcore::Change>& events,
                                                    int days, double now) {
  const double cutoff = now - static_cast<double>(days) * kSecondsPerDay;
  std::vector<const auditcore::Change*> recent;
  for (const auditcore::Change& change : events) {
    if (change.time >= cutoff) recent.push_back(&change);
  }
  return recent;
}

DotTone dotTone(const auditcore::Change& change) {
  if (change.action == "removed") return DotTone::gray;
  return change.risk > 1 ? DotTone::orange : DotTone::green;
}

std::string_view changeLabelKey(const auditcore::Change& change) {
  return kindLabelKey(change.category, change.service ? *change.service : change.kind);
}

ChangeRowTexts changeRowTexts(const auditcore::Change& change, const VisibleNames& names,
                              const PanelText& text) {
  ChangeRowTexts texts;
  texts.dot = dotTone(change);
  texts.title =
      text.text(change.action) + QStringLiteral(" · ") + text.sourceLabel(changeLabelKey(change));
  if (change.reference) {
    if (const auto name = names.find(*change.reference); name != names.end()) {
      texts.name = shell::toQString(name->second);
    }
  }
  QStringList values;
  for (const std::string* value : {&change.before, &change.after}) {
    if (!value->empty()) values.append(text.text(*value));
  }
  texts.values =
      values.join(QStringLiteral(" → ")) + QStringLiteral(" · ") + text.sourceLabel(change.source);
  return texts;
}

std::vector<ProbeLine> probeLines(const auditcore::Snapshot& snapshot, const PanelText& text) {
  std::vector<ProbeLine> lines;
  lines.reserve(snapshot.probes().size());
  for (const auditcore::Probe& probe : snapshot.probes()) {
    const bool quiet = std::find(kQuietStatuses.begin(), kQuietStatuses.end(), probe.status) !=
                       kQuietStatuses.end();
    lines.push_back({probe.source, text.sourceLabel(probe.source), text.text(probe.status), !quiet,
                     QString::number(probe.ms) + QStringLiteral(" ms")});
  }
  return lines;
}

}  // namespace zorvan::panel
