/*
 * Brings both texts into one form (NFC, ICU full case folding with optional Turkic rules, NFC
 * again) and searches the folded text for the folded token. Only occurrences that begin and end on
 * grapheme boundaries are accepted. searchTokens splits a query at whitespace. allTokensMatch
 * folds each token, and each candidate lazily, and requires every token to be found in some
 * candidate. standardCollator sets up the sorting side.
 */
#include "app/shell/text/TextMatching.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <QTextBoundaryFinder>
#include <optional>
#include <vector>

namespace zorvan::shell {
namespace {

QString caseFolded(const QString& text, bool turkic) {
  if (text.isEmpty()) return text;
  // Full case folding grows a code unit into at most three.
  QString out(text.size() * 3, Qt::Uninitialized);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                    reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()),
                    turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT, &status);
  // If ICU fails, Qt's simple folding is used, which has no Turkic rules.
  if (U_FAILURE(status)) return text.toCaseFolded();
  // length is the number of code units ICU wrote, which is usually fewer than the buffer holds.
  out.truncate(length);
  return out;
}

bool isMatchAt(const QString& text, qsizetype start, qsizetype length) {
  // For token "e" in "e" followed by a combining acute, the start is a boundary but position 1
  // lies inside the grapheme, so there is no match.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  graphemes.setPosition(start);
  if (!graphemes.isAtBoundary()) return false;
  graphemes.setPosition(start + length);
  return graphemes.isAtBoundary();
}

bool foldedContains(const QString& text, const QString& token) {
  if (token.isEmpty()) return true;
  // The search resumes one unit after each rejected hit, so a later, cleanly bounded occurrence,
  // including an overlapping one, is still found.
  for (qsizetype at = text.indexOf(token); at >= 0; at = text.indexOf(token, at + 1)) {
    if (isMatchAt(text, at, token.size())) return true;
  }
  return false;
}

}  // namespace

bool usesTurkicFolding(const QLocale& locale) {
  return locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
}

QString foldedForMatching(QStringView text, const QLocale& locale) {
  const QString composed = text.toString().normalized(QString::NormalizationForm_C);
  // Folding can decompose ("ǰ" becomes "j" + caron), so compose again.
  return caseFolded(composed, usesTurkicFolding(locale)).normalized(QString::NormalizationForm_C);
}

bool containsIgnoringCase(QStringView text, QStringView token, const QLocale& locale) {
  return foldedContains(foldedForMatching(text, locale), foldedForMatching(token, locale));
}

QCollator standardCollator(const QLocale& locale) {
  QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(true);
  return collator;
}

QStringList searchTokens(QStringView query) {
  QStringList tokens;
  qsizetype start = -1;
  for (qsizetype i = 0; i <= query.size(); ++i) {
    // Every Unicode whitespace character lies in the Basic Multilingual Plane.
    const bool space = i == query.size() || u_isUWhiteSpace(query[i].unicode());
    // The sentinel i == size closes the last run: " a  bc" gives ["a", "bc"].
    if (space && start >= 0) {
      tokens.append(query.mid(start, i - start).toString());
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  return tokens;
}

bool allTokensMatch(const QStringList& tokens, const QStringList& candidates,
                    const QLocale& locale) {
  // Each candidate is folded once, and only when some token gets that far.
  std::vector<std::optional<QString>> folded(static_cast<std::size_t>(candidates.size()));
  for (const QString& token : tokens) {
    const QString needle = foldedForMatching(token, locale);
    bool found = false;
    // The scan of candidates stops at the first one that contains the token.
    for (std::size_t i = 0; i < folded.size() && !found; ++i) {
      if (!folded[i]) folded[i] = foldedForMatching(candidates[static_cast<qsizetype>(i)], locale);
      found = foldedContains(*folded[i], needle);
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace zorvan::shell
