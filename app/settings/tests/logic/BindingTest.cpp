#include <gtest/gtest.h>

#include <QString>

#include "app/settings/logic/Binding.h"
#include "app/settings/tests/SettingsTestSupport.h"

namespace zorvan::settings {
namespace {

TEST(OptionIndexBinding, MapsPositionsToOptionsAndBack) {
  QString value = "dark";
  std::vector<QString> writes;
  const Binding<int> index =
      optionIndexBinding(Binding<QString>{[&] { return value; },
                                          [&](const QString& v) {
                                            value = v;
                                            writes.push_back(v);
                                          }},
                         std::vector<QString>{"system", "dark", "light", "dark"});
  EXPECT_EQ(index.get(), 1);  // the first equal option
  index.set(2);
  EXPECT_EQ(value, "light");
  EXPECT_EQ(index.get(), 2);
  index.set(-1);
  index.set(4);
  EXPECT_EQ(writes, std::vector<QString>{"light"});
  value = "sepia";
  EXPECT_EQ(index.get(), -1);

  const Binding<int> unbound = optionIndexBinding(Binding<QString>{}, std::vector<QString>{"a"});
  EXPECT_EQ(unbound.get(), -1);
  unbound.set(0);  // nothing to write through
}

}  // namespace
}  // namespace zorvan::settings
