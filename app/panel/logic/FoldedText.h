#pragma once

// Texts prepared once for many "contains, ignoring case under the locale" tests: the search of an
// inspection list tests every row's texts on each keystroke.
//
// The answer is that of shell::containsIgnoringCase() for each part: a part contains the query
// when the query's folded form (shell::foldedForMatching()) occurs in the part's folded form,
// starting and ending on user-perceived character boundaries. A FoldedText folds its parts once
// and keeps them joined, with where each part starts and, unless every position is one, where
// the character boundaries lie; a match must lie within one part.
//
// An empty query is contained in every FoldedText, also one without parts. Values; pure; any
// thread.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace zorvan::panel {

class FoldedQuery {
 public:
  FoldedQuery(QStringView query, const QLocale& locale);

  const QString& folded() const { return m_folded; }
  bool isEmpty() const { return m_folded.isEmpty(); }

 private:
  QString m_folded;
};

class FoldedText {
 public:
  FoldedText() = default;
  FoldedText(const QStringList& parts, const QLocale& locale);

  // Whether some part contains the query.
  bool contains(const FoldedQuery& query) const;

 private:
  bool isBoundary(qsizetype position) const;
  bool liesInOnePart(qsizetype start, qsizetype length) const;

  QString m_text;                   // the folded parts, each followed by a separator
  std::vector<qsizetype> m_starts;  // where each part starts in m_text
  std::vector<bool> m_boundaries;   // per position of m_text; empty when all are boundaries
};

}  // namespace zorvan::panel
