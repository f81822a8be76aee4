#include "app/panel/logic/DetailFacts.h"

#include <QStringList>

#include "app/shell/text/QtText.h"

namespace zorvan::panel {
namespace {

using auditcore::Finding;
using shell::toQString;

bool isPrivacy(const Finding& row) { return row.category == "privacy"; }

}  // namespace

std::string_view kindLabelKey(const std::string& category, const std::string& kind) {
  if (category == "extensions" && kind == "network") return "networkExtension";
  return kind;
}

std::vector<FactRow> detailFacts(const Finding& row, const auditcore::Snapshot& snapshot,
                                 const PanelText& text) {
  std::vector<FactRow> facts;
  const auto add = [&](std::string_view key, QString value) {
    facts.push_back({{}, text.text(key), std::move(value)});
  };
  if (const auto source = snapshot.rowSources().find(row.id);
      source != snapshot.rowSources().end()) {
    add("sourceLabel", text.sourceLabel(source->second));
    if (row.kind != "enrollment" && row.kind != "dep" && row.kind != "status") {
      add("kindLabel", text.sourceLabel(kindLabelKey(row.category, row.kind)));
    }
  }
  if (row.organization) add("organization", toQString(*row.organization));
  if (!row.vendor.empty()) {
    const bool platform = row.kind == "enrollment" || row.kind == "mdm";
    add(platform ? "managementPlatform" : "vendorLabel", toQString(row.vendor));
  }
  if (row.serverHost) add("managementHost", toQString(*row.serverHost));
  if (row.origin && !row.origin->empty() && *row.origin != row.name) {
    add("profile", toQString(*row.origin));
  }
  if (!row.name.empty() && isPrivacy(row)) add("clientLabel", toQString(row.name));
  return facts;
}

std::optional<QString> detailInfo(const Finding& row) {
  if (row.info.empty() || isPrivacy(row)) return std::nullopt;
  return toQString(row.info);
}

std::optional<QString> teamAppsLine(const Finding& row, const PanelText& text) {
  if (!row.teamApps || row.teamApps->empty()) return std::nullopt;
  QStringList apps;
  for (const std::string& app : *row.teamApps) apps.append(toQString(app));
  return text.text("teamExamples") + u' ' + apps.join(QStringLiteral(" · "));
}

std::vector<FactRow> comparisonRows(const Finding& row, const auditcore::Snapshot& snapshot,
                                    bool deep, const PanelText& text) {
  if (!deep) return {};
  const std::vector<Finding> related = snapshot.related(row);
  if (related.empty()) return {};
  std::vector<FactRow> rows;
  rows.reserve(related.size() + 1);
  const auto add = [&](const Finding& finding) {
    const auto source = snapshot.rowSources().find(finding.id);
    const std::string& labelKey =
        source != snapshot.rowSources().end() ? source->second : finding.kind;
    rows.push_back({finding.id, text.sourceLabel(labelKey), text.text(finding.state)});
  };
  add(row);
  for (const Finding& finding : related) add(finding);
  return rows;
}

}  // namespace zorvan::panel
