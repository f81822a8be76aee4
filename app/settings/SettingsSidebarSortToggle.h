#pragma once

// The compact ordering control beside the sidebar's search field: a 24 x 24 sort switch and a
// 14 x 24 chevron that opens the sorting menu.
//
// The switch draws "arrow.up.arrow.down" in the accent colour while on and the secondary colour
// otherwise; it is a checkable button (assistive technology reads its checked state) whose
// toggled() writes `isOn`. Its accessible name is "sortAlphabetically", its tooltip
// "sortAlphabeticallyOnHelp" while on and "sortAlphabeticallyOffHelp" otherwise.
// The chevron draws "chevron.down", in the accent colour while `enabledOnly` is on; its accessible
// name and tooltip are "providerSortingMenu". Its menu holds the checkable "onlyShowEnabled"
// (toggled() writes `enabledOnly`), a separator and "restoreDefaultOrder" with the tooltip
// "restoreDefaultOrderHelp", enabled only while `canRestore` holds, which runs `onRestore`.
//
// refresh() re-reads the bindings (call it when a bound value changed elsewhere); the menu is
// refreshed each time it opens. Texts are application texts in the language given.
//
// Main thread only; the bindings' targets must outlive the control.

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <functional>

#include "app/settings/SidebarSymbolButton.h"
#include "app/settings/logic/Binding.h"
#include "contracts/AppLanguage.h"

namespace zorvan::settings {

class SettingsSidebarSortToggle final : public QWidget {
  Q_OBJECT

 public:
  SettingsSidebarSortToggle(Binding<bool> isOn, Binding<bool> enabledOnly,
                            std::function<bool()> canRestore, std::function<void()> onRestore,
                            contracts::AppLanguage language, QWidget* parent = nullptr);

  SidebarSymbolButton* sortButton() const { return m_sort; }
  SidebarSymbolButton* menuButton() const { return m_menuButton; }
  QMenu* menu() const { return m_menu; }
  QAction* enabledOnlyAction() const { return m_enabledOnly; }
  QAction* restoreAction() const { return m_restore; }

  void refresh();
  void retranslate(contracts::AppLanguage language);

 private:
  void openMenu();

  Binding<bool> m_isOnBinding;
  Binding<bool> m_enabledOnlyBinding;
  std::function<bool()> m_canRestore;
  std::function<void()> m_onRestore;
  contracts::AppLanguage m_language;
  SidebarSymbolButton* m_sort;
  SidebarSymbolButton* m_menuButton;
  QMenu* m_menu;
  QAction* m_enabledOnly;
  QAction* m_restore;
};

}  // namespace zorvan::settings
