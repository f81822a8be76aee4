/*
 * Wires the shell view model's change signals to this main panel model's own, so listeners here
 * see each change as it happens. A visible-names change is repeated as eventsChanged, and deep,
 * scanning and failure changes are re-emitted from lambdas.
 */
#include "app/panel/logic/AppViewModelMainPanel.h"

namespace zorvan::panel {

AppViewModelMainPanel::AppViewModelMainPanel(shell::AppViewModel& model, QObject* parent)
    : MainPanelModel(parent), m_model(model) {
  connect(&model, &shell::AppViewModel::snapshotChanged, this, &PanelModel::snapshotChanged);
  connect(&model, &shell::AppViewModel::eventsChanged, this, &PanelModel::eventsChanged);
  connect(&model, &shell::AppViewModel::visibleNamesChanged, this, &PanelModel::eventsChanged);
  connect(&model, &shell::AppViewModel::deepChanged, this, [this] { emit deepChanged(); });
  connect(&model, &shell::AppViewModel::scanningChanged, this, [this] { emit scanningChanged(); });
  connect(&model, &shell::AppViewModel::failureChanged, this, [this] { emit failureChanged(); });
}

}  // namespace zorvan::panel
