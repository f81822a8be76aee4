/*
 * Repeats the shell view model's snapshot, events and deep-mode signals on this PanelModel. A
 * visible-names change reaches listeners as eventsChanged, because the timeline shows names and
 * events together.
 */
#include "app/panel/logic/AppViewModelPanel.h"

namespace zorvan::panel {

AppViewModelPanel::AppViewModelPanel(shell::AppViewModel& model, QObject* parent)
    : PanelModel(parent), m_model(model) {
  connect(&model, &shell::AppViewModel::snapshotChanged, this, &PanelModel::snapshotChanged);
  connect(&model, &shell::AppViewModel::eventsChanged, this, &PanelModel::eventsChanged);
  connect(&model, &shell::AppViewModel::visibleNamesChanged, this, &PanelModel::eventsChanged);
  connect(&model, &shell::AppViewModel::deepChanged, this, [this] { emit deepChanged(); });
}

}  // namespace zorvan::panel
