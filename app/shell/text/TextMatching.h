#pragma once

// Locale-aware comparing and matching of user-visible text: the settings search, the provider
// filter, and every list sorted by name.
//
// Matching ("contains, ignoring case under the locale"):
//  - Both texts are put in NFC, case-folded with ICU's full case folding (so "ß" matches "SS"),
//    with the Turkic rules for a Turkish or Azerbaijani locale (there "I" folds to "ı" and "İ" to
//    "i"), and put in NFC again. Diacritics count: "e" does not match "é".
//  - A match must start and end on user-perceived character boundaries of the folded text, so
//    "e" does not match the first half of "e" + a combining mark either.
// Sorting ("localized standard comparison", the file browser's order): QCollator in the locale,
// case-insensitive, digit runs compared as numbers ("2" before "10"). Qt's C locale compares code
// units and ignores numeric mode, so the C locale (an unset or "C"/"POSIX" environment) sorts as
// English instead.
//
// All functions are pure and may run on any thread.

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zorvan::shell {

// Whether `locale` folds case by the Turkic rules (Turkish, Azerbaijani).
bool usesTurkicFolding(const QLocale& locale);

// The form in which texts are compared for matching (see above).
QString foldedForMatching(QStringView text, const QLocale& locale);

// Whether `token` occurs in `text`, ignoring case under `locale`. The empty token occurs anywhere.
bool containsIgnoringCase(QStringView text, QStringView token,
                          const QLocale& locale = QLocale::system());

// The collator of the localized standard comparison for `locale`.
QCollator standardCollator(const QLocale& locale = QLocale::system());

// The words of a search text: the runs of characters between Unicode whitespace (line breaks
// included), empty runs dropped, letter case kept. Only whitespace gives no tokens.
QStringList searchTokens(QStringView query);

// True when every token is contained (containsIgnoringCase) in at least one candidate; different
// tokens may match different candidates; no tokens give true. Tokens are tried in order and the
// test stops at the first token that no candidate contains.
bool allTokensMatch(const QStringList& tokens, const QStringList& candidates,
                    const QLocale& locale = QLocale::system());

}  // namespace zorvan::shell
