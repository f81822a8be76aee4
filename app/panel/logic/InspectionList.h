#pragma once

// The decisions of an inspection list: which categories and sections it shows, which rows pass its
// search and comparison filters and in which order, which probes add coverage notes, what its
// empty state says, how its comparison chips and type menu behave, and what opening a row does.
// The list widget only places what this computes.
//
// The value holds the list's view state (type choice, open row, search text, comparison mode,
// search focus) and nothing else. What it reads at the moment the list draws is passed in: the
// prepared rows of the current snapshot (InspectionRows, which also brings the texts and the
// locale) and the ListSettings (the deep-scanning switch and the provider store's sorting flag
// and order). Rows come back as pointers into that InspectionRows' snapshot, valid while it lives.
//
// Rules, in the words of this code:
//  - Visible categories: a chosen type among the categories alone; else the set {disk,
//    certificates} shows disk first and {extensions, agents} agents first, when the store is not
//    sorted alphabetically and keeps the default order exactly; else the categories as given. A
//    chosen type that is not among the categories is ignored but kept.
//  - Filter: the row's category; for "privacy" with deep scanning on and a comparison mode, the
//    snapshot's matched (or, for "conflicts", differing) subjects; then the query, trimmed of white
//    space at both ends, contained (ignoring case under the locale) in one of the row's search
//    texts (InspectionRows.h). The empty trimmed query passes. Order: InspectionOrder.h.
//  - Sections: "profiles" gives profiles (kind profile), policyItems (the rest), registration
//    (enrollment, dep) and systemServices (ddm rows whose source is "agents"); "privacy" gives
//    managed (Finding::isManaged()) and, with deep scanning on, local (the others); any other
//    category one section named after it.
//  - Coverage: probes whose status is off, missing or ok, and the "fv.has..." probes, cover
//  nothing;
//    "profiles" is covered by the profiles probe, "registration" by enrollment, "managed" by
//    overrides and profiles, "local" by userTCC and systemTCC, any other section by the probes of
//    that category. A section is shown when it has rows or covering probes; its note has one line
//    "<source label> · <status text>" per covering probe. A privacy-only list offers the Full Disk
//    Access action on a section that a "denied" probe covers.
//  - Empty state, when no section has a row: see emptyState().
//
// Not thread-safe; the list belongs to the main thread like its widget.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <string_view>
#include <vector>

#include "app/panel/logic/EmptyPanelContent.h"
#include "app/panel/logic/InspectionRows.h"
#include "app/panel/logic/PanelText.h"
#include "auditcore/Finding.h"
#include "auditcore/Probe.h"
#include "auditcore/Snapshot.h"
#include "contracts/AppLogger.h"

namespace zorvan::panel {

// What the list reads from the view model and the provider store when it draws.
struct ListSettings {
  bool deep = false;
  bool sortedAlphabetically = false;
  QStringList order;  // the provider store's order of checks
};

struct InspectionSection {
  QString id;  // the section key, also the key of its title
  std::vector<const auditcore::Finding*> rows;
};

struct ComparisonChip {
  QString mode;  // "compare" or "conflicts"
  std::size_t count = 0;
  bool selected = false;
  bool enabled = true;

  friend bool operator==(const ComparisonChip&, const ComparisonChip&) = default;
};

// A section as the list shows it.
struct ShownSection {
  InspectionSection section;
  QString title;
  std::optional<QString> coverage;
  bool offersFullDiskAccess = false;
};

// Everything the list shows below its toolbar, in order.
struct InspectionListContent {
  std::optional<QString> profileCoverageNote;
  std::vector<ShownSection> sections;
  std::optional<EmptyPanelContent> emptyState;
};

class InspectionList {
 public:
  static constexpr std::string_view kCompare = "compare";
  static constexpr std::string_view kConflicts = "conflicts";

  // The focus becomes the chosen type when the list covers two or more categories.
  explicit InspectionList(QStringList categories, std::optional<QString> focus = std::nullopt);

  const QStringList& categories() const { return m_categories; }
  const std::optional<QString>& selected() const { return m_selected; }
  const std::optional<QString>& selection() const { return m_selection; }
  const QString& query() const { return m_query; }
  const std::optional<QString>& comparison() const { return m_comparison; }
  bool searching() const { return m_searching; }

  // A list of exactly ["history"] is the change timeline, and nothing here applies to it.
  bool isTimeline() const;
  bool isPrivacyOnly() const;
  bool offersTypeMenu() const;
  // The chosen type's text, else the text of "filterByType".
  QString typeMenuLabel(const PanelText& text) const;

  void chooseType(const QString& category);
  void clearType();
  void setQuery(const QString& query);
  void clearSearch();
  void setSearching(bool searching);
  // Selects the mode, or clears it when it is the selected one.
  void toggleComparison(const QString& mode);
  // Any change of the deep-scanning switch clears the comparison mode.
  void deepChanged();
  // Takes the focus from the search, selects the row and logs "panel.details" with "section" =
  // the row category's position in the default order of checks (0 when it has none).
  void openRow(const auditcore::Finding& row, contracts::AppLogger& logger);
  void goBack();

  QStringList visibleCategories(const ListSettings& settings) const;
  std::vector<const auditcore::Finding*> rows(const QString& category, const InspectionRows& rows,
                                              const ListSettings& settings) const;
  // `row` need not belong to `rows`; its texts are then folded on the spot.
  bool matches(const auditcore::Finding& row, const QString& category, const QString& trimmedQuery,
               const InspectionRows& rows, const ListSettings& settings) const;
  std::vector<InspectionSection> sections(const QString& category, const InspectionRows& rows,
                                          const ListSettings& settings) const;
  // sections() of every visible category, in order.
  std::vector<InspectionSection> allSections(const InspectionRows& rows,
                                             const ListSettings& settings) const;

  static bool coversSection(const auditcore::Probe& probe, QStringView section);
  static std::vector<const auditcore::Probe*> coveringProbes(QStringView section,
                                                             const auditcore::Snapshot& snapshot);
  std::optional<QString> coverageText(QStringView section, const InspectionRows& rows) const;
  bool offersFullDiskAccess(QStringView section, const auditcore::Snapshot& snapshot) const;
  // The text of "profileCoverage" when the snapshot's profile visibility is limited and one of
  // profiles, privacy and disk is visible.
  std::optional<QString> profileCoverageNote(const InspectionRows& rows,
                                             const ListSettings& settings) const;
  // Nothing while some section has a row. Otherwise, with "partial" meaning that some section has
  // a covering probe (or, when none has one, that the profile coverage note applies):
  //  - icon: "magnifyingglass" with a query (as typed, spaces count), else "hand.raised" for a
  //    privacy-only list, else "doc.text.magnifyingglass";
  //  - title: "noMatch" with a query or a comparison mode, else "partial" when partial, else
  //    "noManagedAccess" for a privacy-only list with deep scanning off, else "empty";
  //  - note: "compareHint" for a privacy-only list with deep scanning off, no query and not
  //    partial; else none.
  std::optional<EmptyPanelContent> emptyState(const std::vector<InspectionSection>& sections,
                                              const InspectionRows& rows,
                                              const ListSettings& settings) const;
  // Only for a privacy-only list with deep scanning on: "compare" (matched subjects), always, and
  // "conflicts" (differing subjects) when its count is not 0 or it is the selected mode. A chip is
  // disabled when it is not selected and its count is 0.
  std::vector<ComparisonChip> comparisonChips(const auditcore::Snapshot& snapshot,
                                              const ListSettings& settings) const;
  // The first row of the snapshot with the selected id and one of the list's categories
  // (whatever the filters); nothing when there is none, though the selection stays.
  const auditcore::Finding* selectedRow(const auditcore::Snapshot& snapshot) const;

  InspectionListContent content(const InspectionRows& rows, const ListSettings& settings) const;

 private:
  bool passesComparison(const auditcore::Finding& row, const QString& category,
                        const auditcore::Snapshot& snapshot, const ListSettings& settings) const;
  bool profileNoteApplies(const auditcore::Snapshot& snapshot, const ListSettings& settings) const;

  QStringList m_categories;
  std::optional<QString> m_selected;
  std::optional<QString> m_selection;
  QString m_query;
  std::optional<QString> m_comparison;
  bool m_searching = false;
};

}  // namespace zorvan::panel
