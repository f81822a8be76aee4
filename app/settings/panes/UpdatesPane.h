#pragma once

// The updates pane: the automatic-checks switch, the version, the rule catalog and its note, the
// update state (see PaneRows.h) with "Install Update…" while an update is available, the check
// button (a manual rule refresh, then the update check; never disabled) and the date of the last
// check while there is one.
//
// Follows the context's change signals and keeps no state. Main thread only.

#include "app/settings/panes/SettingsForm.h"
#include "app/settings/panes/SettingsPaneContent.h"

namespace zorvan::panel {
class MiniSpinner;
}  // namespace zorvan::panel

namespace zorvan::settings {

class UpdatesPane final : public QWidget {
  Q_OBJECT

 public:
  UpdatesPane(const SettingsPaneContext& context, QWidget* parent = nullptr);

 private:
  void refreshState();
  void refreshLastChecked();

  SettingsPaneContext m_context;
  QWidget* m_stateRow = nullptr;
  panel::MiniSpinner* m_progress = nullptr;
  FormSymbol* m_checkMark = nullptr;
  ToneLabel* m_stateText = nullptr;
  QPushButton* m_install = nullptr;
  QWidget* m_lastCheckedRow = nullptr;
  QLabel* m_lastChecked = nullptr;
};

}  // namespace zorvan::settings
