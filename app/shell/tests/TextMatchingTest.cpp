#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/tests/TestMain.h"
#include "app/shell/text/TextMatching.h"

namespace zorvan::shell {
namespace {

const QLocale kEnglish(QLocale::English);
const QLocale kTurkish(QLocale::Turkish);

TEST(SearchTokens, SplitsAtEveryUnicodeWhitespaceAndKeepsCase) {
  struct Case {
    QString query;
    QStringList tokens;
  };
  for (const Case& c : std::vector<Case>{
           {"", {}},
           {" \t\n ", {}},
           {"Disk", {"Disk"}},
           {"  priv  SEC ", {"priv", "SEC"}},
           {"a\tb\r\nc", {"a", "b", "c"}},
           {QString::fromUtf8("a\u3000b\u00a0c\u2028d\u2003e"), {"a", "b", "c", "d", "e"}},
           {QString::fromUtf8("\u200bx"), {QString::fromUtf8("\u200bx")}},  // not whitespace
       }) {
    EXPECT_EQ(searchTokens(c.query), c.tokens) << c.query.toStdString();
  }
}

TEST(ContainsIgnoringCase, FoldsCaseFullyAndCountsDiacritics) {
  struct Case {
    const char* text;
    const char* token;
    const QLocale& locale;
    bool contains;
  };
  for (const Case& c : std::vector<Case>{
           {"Profiles", "PROF", kEnglish, true},
           {"Straße", "STRASSE", kEnglish, true},
           {"STRASSE", "straße", kEnglish, true},
           {"Résumé", "RÉSUMÉ", kEnglish, true},
           {"résumé", "resume", kEnglish, false},
           // The same letters decomposed (NFD) in the token.
           {"résumé", "re\u0301sume\u0301", kEnglish, true},
           // "e" + combining macron below has no composed form: "e" alone is not a match.
           {"xe\u0331x", "e", kEnglish, false},
           {"xe\u0331x", "E\u0331", kEnglish, true},
           {"ISTANBUL", "istanbul", kEnglish, true},
           {"ISTANBUL", "istanbul", kTurkish, false},
           {"ISTANBUL", "ıstanbul", kTurkish, true},
           {"DİYARBAKIR", "diyarbakır", kTurkish, true},
           {"DİYARBAKIR", "diyarbakır", kEnglish, false},
           {"anything", "", kEnglish, true},
           {"", "a", kEnglish, false},
       }) {
    EXPECT_EQ(containsIgnoringCase(QString::fromUtf8(c.text), QString::fromUtf8(c.token), c.locale),
              c.contains)
        << c.text << " / " << c.token << " / " << c.locale.name().toStdString();
  }
}

TEST(AllTokensMatch, NeedsEveryTokenInSomeCandidate) {
  struct Case {
    QStringList tokens;
    QStringList candidates;
    bool matches;
  };
  for (const Case& c : std::vector<Case>{
           {{}, {}, true},
           {{}, {"disk"}, true},
           {{"x"}, {}, false},
           {{"PROF", "iles"}, {"profiles", "Profiles"}, true},
           {{"disk", "gerät"}, {"disk", "Festplatte und Gerät"}, true},
           {{"disk", "zzz"}, {"disk", "Disk and device"}, false},
           {{"zzz", "disk"}, {"disk", "Disk and device"}, false},
       }) {
    EXPECT_EQ(allTokensMatch(c.tokens, c.candidates, kEnglish), c.matches)
        << c.tokens.join('|').toStdString();
  }
}

// The settings search: the query is split into tokens, and a pane or check stays when each token
// lies in one of its texts.
TEST(AllTokensMatch, SettingsSearchQueries) {
  struct Case {
    const char* query;
    QStringList candidates;
    bool matches;
  };
  for (const Case& c : std::vector<Case>{
           {"priv sec", {"Privacy & Security"}, true},
           {"sec priv", {"Privacy & Security"}, true},
           {"priv data", {"Privacy & Security"}, false},
           // One token in the identifier, the other in the display name.
           {"disk encr", {"disk", "Encryption"}, true},
           {"PRIVACY", {"privacy", "Privacy"}, true},
           {"\u00c9", {"e"}, false},
           {"e", {"\u00c9t\u00e9"}, false},
           {"\u00e9T\u00c9", {"\u00c9t\u00e9"}, true},
           {"", {"General"}, true},
           {"   ", {}, true},
           {"priv\u00a0sec", {"Privacy & Security"}, true},
           {"priv\nsec", {"Privacy & Security"}, true},
           {"priv\u2028sec", {"Privacy & Security"}, true},
       }) {
    const QString query = QString::fromUtf8(c.query);
    EXPECT_EQ(allTokensMatch(searchTokens(query), c.candidates, kEnglish), c.matches) << c.query;
  }
}

TEST(StandardCollator, SortsCaseInsensitiveWithNumbersAsNumbersAlsoInTheCLocale) {
  const QStringList expected{"Apple", "Ärger", "Bär", "check 2", "Check 10", "アプリ", "かさ"};
  for (const QLocale& locale :
       {kEnglish, QLocale(QLocale::German), QLocale(QLocale::Japanese), QLocale::c()}) {
    QStringList names{"かさ", "Check 10", "Bär", "アプリ", "check 2", "Ärger", "Apple"};
    const QCollator collator = standardCollator(locale);
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    EXPECT_EQ(names, expected) << locale.name().toStdString();
    EXPECT_EQ(collator.compare("apple", "APPLE"), 0);
  }
}

}  // namespace
}  // namespace zorvan::shell
