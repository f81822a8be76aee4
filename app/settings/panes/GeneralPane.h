#pragma once

// The general pane: the interface language, the login item (its switch, the approval hint while
// the system waits for the user's approval, the failure text while the last change failed) and
// the scans (last scan time, change notifications, deep scanning, the Full Disk Access link where
// the system has that pane, and the manual rescan, disabled with a busy indicator while a scan
// runs). Every control reads and writes the shared objects of the context and follows their
// change signals; the pane keeps no state of its own. Each time the pane is shown it reads the
// login item's status again. Main thread only.

#include "app/settings/panes/SettingsForm.h"
#include "app/settings/panes/SettingsPaneContent.h"

namespace zorvan::panel {
class MiniSpinner;
class SwitchButton;
}  // namespace zorvan::panel

namespace zorvan::settings {

class GeneralPane final : public QWidget {
  Q_OBJECT

 public:
  GeneralPane(const SettingsPaneContext& context, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildLanguage(SettingsForm& form);
  void buildStartup(SettingsForm& form);
  void buildChecks(SettingsForm& form);
  void refreshLogin();
  void refreshScan();

  SettingsPaneContext m_context;
  panel::SwitchButton* m_login = nullptr;
  QWidget* m_approval = nullptr;
  QWidget* m_loginFailed = nullptr;
  QLabel* m_lastScan = nullptr;
  panel::SwitchButton* m_notify = nullptr;
  panel::SwitchButton* m_deep = nullptr;
  QPushButton* m_scan = nullptr;
  panel::MiniSpinner* m_spinner = nullptr;
  QLabel* m_scanning = nullptr;
};

// The appearance pane: one segmented control of system, dark and light.
class AppearancePane final : public QWidget {
  Q_OBJECT

 public:
  AppearancePane(const SettingsPaneContext& context, QWidget* parent = nullptr);
};

}  // namespace zorvan::settings
