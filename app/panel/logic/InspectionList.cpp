#include "app/panel/logic/InspectionList.h"

#include <QSet>
#include <algorithm>
#include <initializer_list>
#include <span>
#include <utility>

#include "app/panel/logic/FoldedText.h"
#include "app/panel/logic/PanelTextKeys.h"
#include "app/shell/preferences/Provider.h"
#include "app/shell/text/QtText.h"

namespace zorvan::panel {
namespace {

using auditcore::Finding;
using auditcore::Probe;
using auditcore::Snapshot;
using shell::toQString;

const QString kHistory = QStringLiteral("history");
const QString kPrivacy = QStringLiteral("privacy");
const QString kProfiles = QStringLiteral("profiles");

// Probe statuses that say nothing about what a section lacks.
constexpr std::string_view kSilentStatuses[] = {"off", "missing", "ok"};
constexpr std::string_view kFileVaultKeyProbes = "fv.has";

// The two category pairs the default order shows the other way round, and how they are shown.
struct CategorySwap {
  std::string_view first;
  std::string_view second;
};
constexpr CategorySwap kSwaps[] = {{"disk", "certificates"}, {"agents", "extensions"}};

bool isOnly(const QStringList& categories, const QString& category) {
  return categories.size() == 1 && categories.front() == category;
}

bool isIn(std::string_view word, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool isIn(std::string_view word, std::initializer_list<std::string_view> words) {
  return isIn(word, std::span<const std::string_view>(words.begin(), words.size()));
}

}  // namespace

InspectionList::InspectionList(QStringList categories, std::optional<QString> focus)
    : m_categories(std::move(categories)) {
  if (m_categories.size() >= 2) m_selected = std::move(focus);
}

bool InspectionList::isTimeline() const { return isOnly(m_categories, kHistory); }
bool InspectionList::isPrivacyOnly() const { return isOnly(m_categories, kPrivacy); }
bool InspectionList::offersTypeMenu() const { return m_categories.size() >= 2; }

QString InspectionList::typeMenuLabel(const PanelText& text) const {
  return m_selected ? text.text(m_selected->toStdString()) : text.text(textkey::filterByType);
}

void InspectionList::chooseType(const QString& category) { m_selected = category; }
void InspectionList::clearType() { m_selected.reset(); }
void InspectionList::setQuery(const QString& query) { m_query = query; }
void InspectionList::clearSearch() { m_query.clear(); }
void InspectionList::setSearching(bool searching) { m_searching = searching; }

void InspectionList::toggleComparison(const QString& mode) {
  if (m_comparison == mode) {
    m_comparison.reset();
  } else {
    m_comparison = mode;
  }
}

void InspectionList::deepChanged() { m_comparison.reset(); }

void InspectionList::openRow(const Finding& row, contracts::AppLogger& logger) {
  m_searching = false;
  m_selection = toQString(row.id);
  const qsizetype position = shell::defaultProviderIds().indexOf(toQString(row.category));
  logger.event("panel.details", {{"section", std::max<qsizetype>(position, 0)}});
}

void InspectionList::goBack() { m_selection.reset(); }

QStringList InspectionList::visibleCategories(const ListSettings& settings) const {
  if (m_selected && m_categories.contains(*m_selected)) return {*m_selected};
  if (!settings.sortedAlphabetically && settings.order == shell::defaultProviderIds()) {
    const QSet<QString> given(m_categories.cbegin(), m_categories.cend());
    for (const CategorySwap& swap : kSwaps) {
      const QStringList shown{toQString(swap.first), toQString(swap.second)};
      if (given == QSet<QString>(shown.cbegin(), shown.cend())) return shown;
    }
  }
  return m_categories;
}

bool InspectionList::passesComparison(const Finding& row, const QString& category,
                                      const Snapshot& snapshot,
                                      const ListSettings& settings) const {
  if (category != kPrivacy || !settings.deep || !m_comparison) return true;
  return snapshot.isMatched(row, *m_comparison == toQString(kConflicts));
}

bool InspectionList::matches(const Finding& row, const QString& category,
                             const QString& trimmedQuery, const InspectionRows& rows,
                             const ListSettings& settings) const {
  if (toQString(row.category) != category) return false;
  if (!passesComparison(row, category, rows.snapshot(), settings)) return false;
  if (trimmedQuery.isEmpty()) return true;
  const FoldedQuery query(trimmedQuery, rows.locale());
  if (const std::size_t position = rows.positionOf(row); position != InspectionRows::npos) {
    return rows.contains(position, query);
  }
  const auto source = rows.snapshot().rowSources().find(row.id);
  const std::string sourceText =
      source == rows.snapshot().rowSources().end() ? std::string() : source->second;
  return FoldedText(InspectionRows::searchTexts(row, sourceText, rows.text()), rows.locale())
      .contains(query);
}

std::vector<const Finding*> InspectionList::rows(const QString& category,
                                                 const InspectionRows& rows,
                                                 const ListSettings& settings) const {
  const FoldedQuery query(m_query.trimmed(), rows.locale());
  const std::vector<Finding>& all = rows.snapshot().rows();
  std::vector<const Finding*> kept;
  // ordered() holds exactly the rows of the category, already in display order.
  for (const std::size_t position : rows.ordered(category.toStdString())) {
    const Finding& row = all[position];
    if (!passesComparison(row, category, rows.snapshot(), settings)) continue;
    if (query.isEmpty() || rows.contains(position, query)) kept.push_back(&row);
  }
  return kept;
}

std::vector<InspectionSection> InspectionList::sections(const QString& category,
                                                        const InspectionRows& rows,
                                                        const ListSettings& settings) const {
  std::vector<const Finding*> shown = this->rows(category, rows, settings);
  if (category == kProfiles) {
    std::vector<InspectionSection> result{{QStringLiteral("profiles"), {}},
                                          {QStringLiteral("policyItems"), {}},
                                          {QStringLiteral("registration"), {}},
                                          {QStringLiteral("systemServices"), {}}};
    for (const Finding* row : shown) {
      const auto source = rows.snapshot().rowSources().find(row->id);
      const bool fromAgents =
          source != rows.snapshot().rowSources().end() && source->second == "agents";
      std::size_t index = 1;
      if (row->kind == "profile") {
        index = 0;
      } else if (isIn(row->kind, {"enrollment", "dep"})) {
        index = 2;
      } else if (row->kind == "ddm" && fromAgents) {
        index = 3;
      }
      result[index].rows.push_back(row);
    }
    return result;
  }
  if (category == kPrivacy) {
    std::vector<InspectionSection> result{{QStringLiteral("managed"), {}}};
    if (settings.deep) result.push_back({QStringLiteral("local"), {}});
    for (const Finding* row : shown) {
      if (row->isManaged()) {
        result[0].rows.push_back(row);
      } else if (settings.deep) {
        result[1].rows.push_back(row);
      }
    }
    return result;
  }
  return {{category, std::move(shown)}};
}

std::vector<InspectionSection> InspectionList::allSections(const InspectionRows& rows,
                                                           const ListSettings& settings) const {
  std::vector<InspectionSection> all;
  for (const QString& category : visibleCategories(settings)) {
    for (InspectionSection& section : sections(category, rows, settings)) {
      all.push_back(std::move(section));
    }
  }
  return all;
}

bool InspectionList::coversSection(const Probe& probe, QStringView section) {
  if (isIn(probe.status, kSilentStatuses)) return false;
  if (std::string_view(probe.source).starts_with(kFileVaultKeyProbes)) return false;
  if (section == u"profiles") return probe.source == "profiles";
  if (section == u"registration") return probe.source == "enrollment";
  if (section == u"managed") return isIn(probe.source, {"overrides", "profiles"});
  if (section == u"local") return isIn(probe.source, {"userTCC", "systemTCC"});
  return toQString(probe.category()) == section;
}

std::vector<const Probe*> InspectionList::coveringProbes(QStringView section,
                                                         const Snapshot& snapshot) {
  std::vector<const Probe*> covering;
  for (const Probe& probe : snapshot.probes()) {
    if (coversSection(probe, section)) covering.push_back(&probe);
  }
  return covering;
}

std::optional<QString> InspectionList::coverageText(QStringView section,
                                                    const InspectionRows& rows) const {
  const std::vector<const Probe*> covering = coveringProbes(section, rows.snapshot());
  if (covering.empty()) return std::nullopt;
  QStringList lines;
  for (const Probe* probe : covering) {
    lines.append(rows.text().sourceLabel(probe->source) + QStringLiteral(" · ") +
                 rows.text().text(probe->status));
  }
  return lines.join(u'\n');
}

bool InspectionList::offersFullDiskAccess(QStringView section, const Snapshot& snapshot) const {
  if (!isPrivacyOnly()) return false;
  const std::vector<const Probe*> covering = coveringProbes(section, snapshot);
  return std::any_of(covering.begin(), covering.end(),
                     [](const Probe* probe) { return probe->status == "denied"; });
}

bool InspectionList::profileNoteApplies(const Snapshot& snapshot,
                                        const ListSettings& settings) const {
  if (!snapshot.limitedProfileVisibility()) return false;
  const QStringList visible = visibleCategories(settings);
  return visible.contains(kProfiles) || visible.contains(kPrivacy) ||
         visible.contains(QStringLiteral("disk"));
}

std::optional<QString> InspectionList::profileCoverageNote(const InspectionRows& rows,
                                                           const ListSettings& settings) const {
  if (!profileNoteApplies(rows.snapshot(), settings)) return std::nullopt;
  return rows.text().text(textkey::profileCoverage);
}

std::optional<EmptyPanelContent> InspectionList::emptyState(
    const std::vector<InspectionSection>& sections, const InspectionRows& rows,
    const ListSettings& settings) const {
  const auto hasRows = [](const InspectionSection& section) { return !section.rows.empty(); };
  if (std::any_of(sections.begin(), sections.end(), hasRows)) return std::nullopt;
  const bool covered =
      std::any_of(sections.begin(), sections.end(), [&rows](const InspectionSection& section) {
        return !coveringProbes(section.id, rows.snapshot()).empty();
      });
  const bool partial = covered || profileNoteApplies(rows.snapshot(), settings);
  const bool typed = !m_query.isEmpty();
  const bool privacyWithoutDeep = isPrivacyOnly() && !settings.deep;

  EmptyPanelContent empty;
  if (typed) {
    empty.icon = QStringLiteral("magnifyingglass");
  } else if (isPrivacyOnly()) {
    empty.icon = QStringLiteral("hand.raised");
  } else {
    empty.icon = QStringLiteral("doc.text.magnifyingglass");
  }
  std::string_view title = textkey::empty;
  if (typed || m_comparison) {
    title = textkey::noMatch;
  } else if (partial) {
    title = textkey::partial;
  } else if (privacyWithoutDeep) {
    title = textkey::noManagedAccess;
  }
  empty.title = rows.text().text(title);
  if (privacyWithoutDeep && !typed && !partial) empty.note = rows.text().text(textkey::compareHint);
  return empty;
}

std::vector<ComparisonChip> InspectionList::comparisonChips(const Snapshot& snapshot,
                                                            const ListSettings& settings) const {
  if (!isPrivacyOnly() || !settings.deep) return {};
  const auto chip = [this](std::string_view mode, std::size_t count) {
    const bool selected = m_comparison == toQString(mode);
    return ComparisonChip{toQString(mode), count, selected, selected || count != 0};
  };
  std::vector<ComparisonChip> chips{chip(kCompare, snapshot.matchedPermissions())};
  const ComparisonChip conflicts = chip(kConflicts, snapshot.differingPermissions());
  if (conflicts.count != 0 || conflicts.selected) chips.push_back(conflicts);
  return chips;
}

const Finding* InspectionList::selectedRow(const Snapshot& snapshot) const {
  if (!m_selection) return nullptr;
  const std::string id = m_selection->toStdString();
  for (const Finding& row : snapshot.rows()) {
    if (row.id == id && m_categories.contains(toQString(row.category))) return &row;
  }
  return nullptr;
}

InspectionListContent InspectionList::content(const InspectionRows& rows,
                                              const ListSettings& settings) const {
  InspectionListContent content;
  content.profileCoverageNote = profileCoverageNote(rows, settings);
  std::vector<InspectionSection> sections = allSections(rows, settings);
  content.emptyState = emptyState(sections, rows, settings);
  for (InspectionSection& section : sections) {
    std::optional<QString> coverage = coverageText(section.id, rows);
    if (section.rows.empty() && !coverage) continue;
    const bool fullDiskAccess = offersFullDiskAccess(section.id, rows.snapshot());
    const QString title = rows.text().text(section.id.toStdString());
    content.sections.push_back({std::move(section), title, std::move(coverage), fullDiskAccess});
  }
  return content;
}

}  // namespace zorvan::panel
