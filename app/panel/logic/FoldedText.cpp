#include "app/panel/logic/FoldedText.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include "app/shell/text/TextMatching.h"

namespace zorvan::panel {
namespace {

// A control character: grapheme clusters break on both sides of it, so the boundaries of the
// joined text are those of each part. A part may contain it too; matches are checked against
// the part starts, not against the separator.
constexpr char16_t kSeparator = u'\x1f';

// Below U+0300 nothing joins a neighbour into one user-perceived character except CR LF.
bool everyPositionIsBoundary(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(),
                     [](QChar c) { return c.unicode() < 0x300 && c != u'\r'; });
}

}  // namespace

FoldedQuery::FoldedQuery(QStringView query, const QLocale& locale)
    : m_folded(query.isEmpty() ? QString() : shell::foldedForMatching(query, locale)) {}

FoldedText::FoldedText(const QStringList& parts, const QLocale& locale) {
  m_starts.reserve(static_cast<std::size_t>(parts.size()));
  for (const QString& part : parts) {
    m_starts.push_back(m_text.size());
    m_text += shell::foldedForMatching(part, locale);
    m_text += QChar(kSeparator);
  }
  if (everyPositionIsBoundary(m_text)) return;
  m_boundaries.assign(static_cast<std::size_t>(m_text.size()) + 1, false);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
  for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary()) {
    m_boundaries[static_cast<std::size_t>(at)] = true;
  }
}

bool FoldedText::isBoundary(qsizetype position) const {
  return m_boundaries.empty() || m_boundaries[static_cast<std::size_t>(position)];
}

bool FoldedText::liesInOnePart(qsizetype start, qsizetype length) const {
  // The part that holds `start` is the last one starting at or before it; its text ends one
  // position before the next part's start (the separator).
  const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), start);
  const qsizetype end = next == m_starts.end() ? m_text.size() - 1 : *next - 1;
  return start + length <= end;
}

bool FoldedText::contains(const FoldedQuery& query) const {
  const QString& needle = query.folded();
  if (needle.isEmpty()) return true;
  for (qsizetype at = m_text.indexOf(needle); at >= 0; at = m_text.indexOf(needle, at + 1)) {
    if (liesInOnePart(at, needle.size()) && isBoundary(at) && isBoundary(at + needle.size())) {
      return true;
    }
  }
  return false;
}

}  // namespace zorvan::panel
