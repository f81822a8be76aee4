/*
 * Checks fillPlaceholders on "%@" and "%d". Each placeholder takes the next value in turn, and
 * inserted values are not scanned again. Placeholders beyond the values stay as they are, and any
 * other percent sign, such as "%s" or a lone "%", is left as text.
 */
#include <gtest/gtest.h>

#include "app/shell/tests/TestMain.h"
#include "app/shell/text/Placeholders.h"

namespace zorvan::shell {
namespace {

TEST(FillPlaceholders, FillsInOrderInOnePass) {
  struct Case {
    QString text;
    QStringList values;
    QString expected;
  };
  for (const Case& c : std::vector<Case>{
           {"Version %@", {"1.2"}, "Version 1.2"},
           {"Activos: %d", {"3"}, "Activos: 3"},
           {"%d aktiv", {"7"}, "7 aktiv"},
           // A value is never scanned again.
           {"Version %@", {"%d %@"}, "Version %d %@"},
           {"%@ and %d", {"a", "1"}, "a and 1"},
           // Missing values leave the placeholder; other "%" stay text.
           {"%@ of %@", {"one"}, "one of %@"},
           {"100% %s %", {"x"}, "100% %s %"},
           {"no placeholder", {"unused"}, "no placeholder"},
       }) {
    EXPECT_EQ(fillPlaceholders(c.text, c.values), c.expected) << c.text.toStdString();
  }
}

}  // namespace
}  // namespace zorvan::shell
