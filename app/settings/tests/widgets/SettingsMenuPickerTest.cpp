#include <gtest/gtest.h>

#include <QTest>

#include "app/settings/SettingsMenuPicker.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "contracts/AppLanguage.h"

namespace zorvan::settings {
namespace {

using contracts::AppLanguage;

TEST(SettingsMenuPicker, ListsTheOptionsAndWritesTheChosenOneOnce) {
  AppLanguage language = AppLanguage::english;
  std::vector<AppLanguage> writes;
  const Binding<AppLanguage> binding{[&] { return language; },
                                     [&](const AppLanguage& chosen) {
                                       language = chosen;
                                       writes.push_back(chosen);
                                     }};
  const auto& all = AppLanguage::allCases();
  SettingsMenuPicker* picker = makeSettingsMenuPicker(
      binding, std::vector<AppLanguage>(all.begin(), all.end()), "Language",
      [](AppLanguage option) { return QString::fromUtf8(option.endonym()); });
  std::unique_ptr<SettingsMenuPicker> owner(picker);

  QComboBox* popUp = picker->popUp();
  ASSERT_EQ(popUp->count(), 12);
  EXPECT_EQ(popUp->itemText(3), QString::fromUtf8("日本語"));
  EXPECT_EQ(popUp->currentIndex(), 0);
  EXPECT_EQ(popUp->accessibleName(), "Language");
  EXPECT_EQ(picker->label()->text(), "Language");

  popUp->setCurrentIndex(3);  // as the pop-up's list or assistive technology does
  EXPECT_EQ(writes, std::vector<AppLanguage>{AppLanguage::japanese});
  popUp->setCurrentIndex(3);
  EXPECT_EQ(writes.size(), 1u);

  language = AppLanguage::german;
  picker->refresh();
  EXPECT_EQ(popUp->currentIndex(), 5);
  EXPECT_EQ(writes.size(), 1u);
}

TEST(SettingsMenuPicker, ShowsWhatTheBindingKeepsWhenItRefusesAWrite) {
  const Binding<int> refusing{[] { return 1; }, [](const int&) {}};
  SettingsMenuPicker picker("Pick", {"a", "b", "c"}, refusing);
  picker.popUp()->setCurrentIndex(2);
  EXPECT_EQ(picker.popUp()->currentIndex(), 1);
}

}  // namespace
}  // namespace zorvan::settings
