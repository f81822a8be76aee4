#include "app/panel/logic/InspectionRows.h"

#include <functional>
#include <utility>

#include "app/panel/logic/InspectionOrder.h"
#include "app/panel/logic/PanelTextKeys.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/TextMatching.h"

namespace zorvan::panel {
namespace {

using shell::toQString;

QString optionalText(const std::optional<std::string>& value) {
  return value ? toQString(*value) : QString();
}

}  // namespace

QStringList InspectionRows::searchTexts(const auditcore::Finding& row, const std::string& source,
                                        const PanelText& text) {
  const std::string_view kindKey = row.category == "extensions" && row.kind == "network"
                                       ? textkey::networkExtension
                                       : std::string_view(row.kind);
  const std::optional<std::string> service = row.service();
  return {toQString(row.name),
          toQString(row.info),
          toQString(row.vendor),
          optionalText(row.origin),
          optionalText(row.organization),
          optionalText(row.serverHost),
          toQString(row.kind),
          text.sourceLabel(kindKey),
          row.kind == "status" ? text.valueLabel(row.state) : text.text(row.state),
          service ? text.text(*service) : QString(),
          toQString(source),
          text.sourceLabel(source)};
}

InspectionRows::InspectionRows(auditcore::Snapshot snapshot, PanelText text, const QLocale& locale)
    : m_snapshot(std::move(snapshot)), m_text(text), m_locale(locale) {
  const std::vector<auditcore::Finding>& rows = m_snapshot.rows();
  m_sources.reserve(rows.size());
  m_searchTexts.reserve(rows.size());
  std::map<std::string, std::vector<const auditcore::Finding*>, std::less<>> byCategory;
  for (const auditcore::Finding& row : rows) {
    const auto source = m_snapshot.rowSources().find(row.id);
    m_sources.push_back(source == m_snapshot.rowSources().end() ? std::string() : source->second);
    m_searchTexts.emplace_back(searchTexts(row, m_sources.back(), m_text), m_locale);
    byCategory[row.category].push_back(&row);
  }
  // Filtering keeps the relative order of what it keeps, and the order is a stable sort, so each
  // category is sorted once here and every filter only drops rows from it.
  const QCollator collator = shell::standardCollator(m_locale);
  for (auto& [category, members] : byCategory) {
    sortRows(members, category, collator);
    std::vector<std::size_t>& positions = m_ordered[category];
    positions.reserve(members.size());
    for (const auditcore::Finding* row : members) {
      positions.push_back(static_cast<std::size_t>(row - rows.data()));
    }
  }
}

const std::vector<std::size_t>& InspectionRows::ordered(std::string_view category) const {
  static const std::vector<std::size_t> kNone;
  const auto found = m_ordered.find(category);
  return found == m_ordered.end() ? kNone : found->second;
}

bool InspectionRows::contains(std::size_t position, const FoldedQuery& query) const {
  return m_searchTexts[position].contains(query);
}

const std::string& InspectionRows::source(std::size_t position) const {
  return m_sources[position];
}

std::size_t InspectionRows::positionOf(const auditcore::Finding& row) const {
  const std::vector<auditcore::Finding>& rows = m_snapshot.rows();
  // std::less orders pointers into different objects too.
  const std::less<const auditcore::Finding*> before;
  if (rows.empty() || before(&row, rows.data()) || !before(&row, rows.data() + rows.size())) {
    return npos;
  }
  return static_cast<std::size_t>(&row - rows.data());
}

}  // namespace zorvan::panel
