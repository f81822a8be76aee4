#include "app/settings/window/AppViewModelSidebarScanState.h"

namespace zorvan::settings {

AppViewModelSidebarScanState::AppViewModelSidebarScanState(shell::AppViewModel& model,
                                                           QObject* parent)
    : SidebarScanState(parent), m_model(model) {
  connect(&model, &shell::AppViewModel::snapshotChanged, this, &SidebarScanState::countsChanged);
  connect(&model, &shell::AppViewModel::eventsChanged, this, &SidebarScanState::countsChanged);
  connect(&model, &shell::AppViewModel::scanningChanged, this, &SidebarScanState::scanningChanged);
}

}  // namespace zorvan::settings
