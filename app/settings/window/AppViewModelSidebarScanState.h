#pragma once

// The settings sidebar's counts and scanning flag, read from the application's view model.
//
// count() is AppViewModel::count(); scanning() is AppViewModel::scanning(). countsChanged() follows
// every publish of the snapshot and of the events (one signal each); scanningChanged() follows
// the model's.
//
// Main thread only; the model must outlive the adapter.

#include "app/settings/logic/SidebarScanState.h"
#include "app/shell/viewmodel/AppViewModel.h"

namespace zorvan::settings {

class AppViewModelSidebarScanState final : public SidebarScanState {
  Q_OBJECT

 public:
  explicit AppViewModelSidebarScanState(shell::AppViewModel& model, QObject* parent = nullptr);

  int count(const QString& providerId) const override { return m_model.count(providerId); }
  bool scanning() const override { return m_model.scanning(); }

 private:
  shell::AppViewModel& m_model;
};

}  // namespace zorvan::settings
