#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "app/panel/logic/FoldedText.h"
#include "app/shell/text/TextMatching.h"

namespace zorvan::panel {
namespace {

struct MatchCase {
  const char* name;
  QStringList parts;
  QString query;
  bool found;
};

// The prepared search must answer as the shell's one-text test does, part by part.
TEST(FoldedText, AnswersAsContainsIgnoringCaseOverEachPart) {
  const QString combiningAcute = QString::fromUtf8("e\xCC\x81");  // e + U+0301
  const QString separator(QChar(u'\x1f'));
  const std::vector<MatchCase> cases = {
      {"plain substring", {"com.jamf.agent", "Jamf Pro"}, "JAMF", true},
      {"sharp s folds to ss", {"Straße"}, "STRASSE", true},
      {"accents count", {"café"}, "cafe", false},
      {"no match inside a combined character", {"caf" + combiningAcute}, "cafe", false},
      {"whole combined character", {"caf" + combiningAcute}, "CAF" + combiningAcute, true},
      {"japanese", {"プロファイル"}, "ファイル", true},
      {"no match across two parts", {"Jamf", "Pro"}, "fPr", false},
      {"no match across a part that holds the separator",
       {"a" + separator, "b"},
       "a" + separator + separator + "b",
       false},
      {"a part may hold the separator", {"a" + separator + "b"}, separator + "b", true},
      {"CR LF stays one character", {"x\r\ny"}, "\ny", false},
      {"empty parts", {"", "", "abc"}, "b", true},
      {"empty query", {"abc"}, "", true},
      {"no parts", {}, "a", false},
  };
  const QLocale english(QLocale::English);
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FoldedText text(c.parts, english);
    EXPECT_EQ(text.contains(FoldedQuery(c.query, english)), c.found);
    bool anyPart = false;
    for (const QString& part : c.parts)
      anyPart |= shell::containsIgnoringCase(part, c.query, english);
    if (!c.query.isEmpty()) {
      EXPECT_EQ(anyPart, c.found);
    }
  }
}

TEST(FoldedText, FoldsDotlessIUnderTurkish) {
  const QLocale turkish(QLocale::Turkish);
  const FoldedText text({QStringLiteral("KIRMIZI")}, turkish);
  EXPECT_TRUE(text.contains(FoldedQuery(QStringLiteral("kırmızı"), turkish)));
  EXPECT_FALSE(text.contains(FoldedQuery(QStringLiteral("kirmizi"), turkish)));
}

}  // namespace
}  // namespace zorvan::panel
