#pragma once

// A check's settings pane: the switch that shows or hides the check across the application
// (on exactly while the check is not hidden), a divider, and the check's inspection list as the
// panel shows it, restricted to that check and with no type preselected.
//
// The switch acts on toggled(), so assistive technology can flip it too. It writes the provider
// store and then shows the store's answer: a hide the store refuses (the last shown check)
// leaves the switch on. Every view that lists checks follows the store.
//
// The list is made with the pane, so each check's pane starts with an empty search and no
// selection. Main thread only; the model, store, localisation and opener must outlive the view.

#include <QWidget>
#include <memory>

#include "app/shell/preferences/Provider.h"

namespace zorvan::panel {
class AppViewModelMainPanel;
class InspectionListView;
class SwitchButton;
}  // namespace zorvan::panel

namespace zorvan::shell {
class AppViewModel;
class LocalizationManager;
class ProviderSettingsStore;
class UrlOpener;
}  // namespace zorvan::shell

namespace zorvan::settings {

class SettingsProviderDetailView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSwitchPadding = 18;

  SettingsProviderDetailView(shell::Provider provider, shell::AppViewModel& model,
                             shell::ProviderSettingsStore& settings,
                             shell::LocalizationManager& l10n, shell::UrlOpener& opener,
                             QWidget* parent = nullptr);
  ~SettingsProviderDetailView() override;

  const shell::Provider& provider() const { return m_provider; }
  panel::SwitchButton* showSwitch() const { return m_switch; }
  panel::InspectionListView* list() const { return m_list; }

 private:
  void refresh();

  shell::Provider m_provider;
  shell::ProviderSettingsStore& m_settings;
  // The list reads the view model through the panel's adapter, which must outlive the list.
  std::unique_ptr<panel::AppViewModelMainPanel> m_adapter;
  panel::SwitchButton* m_switch;
  panel::InspectionListView* m_list;
};

}  // namespace zorvan::settings
