#pragma once

// What the main panel, its overview, its lists and its footer read of the application's view
// model beyond PanelModel, and the commands they call on it. AppViewModelMainPanel adapts the
// shell's view model; tests use a fake.
//
// Values are the view model's current ones; each change is announced by its signal after the
// value changed. Commands return at once. Main thread only, like the view model.

#include <QString>
#include <string>
#include <vector>

#include "app/panel/logic/PanelModel.h"
#include "app/shell/preferences/ProviderSettingsStore.h"

namespace zorvan::panel {

class MainPanelModel : public PanelModel {
  Q_OBJECT

 public:
  using PanelModel::PanelModel;

  virtual bool scanning() const = 0;
  virtual bool failure() const = 0;
  // Whether this system has a Full Disk Access pane that openFullDiskAccessSettings() opens.
  virtual bool fullDiskAccessAvailable() const = 0;
  virtual shell::ProviderSettingsStore& providerSettings() = 0;

  virtual void setDeep(bool deep) = 0;
  // An empty list scans every source.
  virtual void runScan(std::vector<std::string> sources, std::string reason) = 0;
  virtual void openFullDiskAccessSettings() = 0;
  // Opens the settings window when the desktop set a handler; else nothing.
  virtual void openSettings() = 0;

 signals:
  void scanningChanged();
  void failureChanged();
};

}  // namespace zorvan::panel
