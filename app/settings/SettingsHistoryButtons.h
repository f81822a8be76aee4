#pragma once

// The Back and Forward buttons of the settings window's pane history.
//
// Two icon-only tool buttons side by side, sized to their content: Back ("chevron.backward") and
// Forward ("chevron.forward"), each with the application text of "back" or "forward" as tooltip
// and accessible name, in the current language (they follow a language change). Back is enabled
// exactly while the selection's back stack holds a pane, Forward while its forward stack does;
// they follow every history change. Pressing one calls goBack() or goForward(), and so do the
// shortcuts anywhere in the window: Ctrl+[ and Ctrl+] (Command on macOS) and the platform's Back
// and Forward keys (Alt+Left and Alt+Right here).
//
// Main thread only; the selection and the language manager must outlive the buttons.

#include <QAction>
#include <QToolButton>
#include <QWidget>

#include "app/settings/logic/SettingsSelection.h"
#include "app/shell/managers/LocalizationManager.h"

namespace zorvan::settings {

class SettingsHistoryButtons final : public QWidget {
  Q_OBJECT

 public:
  SettingsHistoryButtons(SettingsSelection& selection, shell::LocalizationManager& l10n,
                         QWidget* parent = nullptr);

  QToolButton* backButton() const { return m_back; }
  QToolButton* forwardButton() const { return m_forward; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void followHistory();
  void drawIcons();

  SettingsSelection& m_selection;
  shell::LocalizationManager& m_l10n;
  QAction* m_backAction;
  QAction* m_forwardAction;
  QToolButton* m_back;
  QToolButton* m_forward;
};

}  // namespace zorvan::settings
