#pragma once

// A snapshot's findings prepared for the inspection lists: each row's search texts folded once and
// each category's rows put in display order once, so that a list answers a keystroke by testing
// prepared texts only. Everything here depends on the snapshot, the interface language (the
// labels among the search texts) and the locale (folding and collation), and nothing else: the
// list view makes a new InspectionRows when one of them changes, and uses it for every filter,
// type and comparison choice in between.
//
// The search texts of a row, in this order: name; info; vendor; origin, organization and server
// host (empty when absent); kind; the kind's display label ("network" in "extensions" looked up as
// "networkExtension"); the state label (valueLabel() of the state for kind "status", else the
// state's text); the text of the row's privacy service (empty without one); the row's source in
// Snapshot::rowSources() (empty when absent); that source's display label. The identifier,
// revision, subject, risk and observed time are not searched.
//
// An immutable value that owns its snapshot; rows are referred to by their position in
// snapshot().rows(). Building is pure and may run on any thread; the value may then be read from
// any thread.

#include <QLocale>
#include <QStringList>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/panel/logic/FoldedText.h"
#include "app/panel/logic/PanelText.h"
#include "auditcore/Finding.h"
#include "auditcore/Snapshot.h"

namespace zorvan::panel {

class InspectionRows {
 public:
  InspectionRows(auditcore::Snapshot snapshot, PanelText text,
                 const QLocale& locale = QLocale::system());

  const auditcore::Snapshot& snapshot() const { return m_snapshot; }
  const PanelText& text() const { return m_text; }
  const QLocale& locale() const { return m_locale; }

  // The positions of the rows of `category`, in display order (InspectionOrder.h).
  const std::vector<std::size_t>& ordered(std::string_view category) const;
  // Whether one of the search texts of the row at `position` contains the query.
  bool contains(std::size_t position, const FoldedQuery& query) const;
  // The source recorded for the row at `position`, or empty.
  const std::string& source(std::size_t position) const;
  // The position of `row` when it is an element of snapshot().rows(), else npos.
  std::size_t positionOf(const auditcore::Finding& row) const;

  static QStringList searchTexts(const auditcore::Finding& row, const std::string& source,
                                 const PanelText& text);

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  auditcore::Snapshot m_snapshot;
  PanelText m_text;
  QLocale m_locale;
  std::vector<std::string> m_sources;
  std::vector<FoldedText> m_searchTexts;
  std::map<std::string, std::vector<std::size_t>, std::less<>> m_ordered;
};

}  // namespace zorvan::panel
