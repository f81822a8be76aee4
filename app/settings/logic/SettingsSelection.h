#pragma once

// The pane selected in one settings window, with its back and forward history.
//
// Construction reads the text stored under kStorageKey and decodes it with SettingsPane::from()
// (a missing or non-text value counts as the empty text); anything that does not decode starts at
// general. Construction writes nothing; the history starts empty.
//
// select() assigns a pane (the sidebar's selection writes through it too). Assigning the pane
// already selected does nothing at all. A real change appends the previous pane to the back stack
// and empties the forward stack, unless it is a step of goBack()/goForward(); every real change,
// history steps included, stores the new pane's storedValue() under kStorageKey.
// goBack() moves the last back pane in (the current one goes onto the forward stack);
// goForward() mirrors it. Either does nothing when its stack is empty. The stacks are not bounded
// and not stored.
//
// Signals are emitted after the change: paneChanged() once per real change, historyChanged()
// whenever either stack changed.
//
// Main thread only. The preferences must outlive the selection.

#include <QObject>
#include <QSet>
#include <vector>

#include "app/settings/logic/SettingsPane.h"
#include "app/shell/preferences/Preferences.h"

namespace zorvan::settings {

class SettingsSelection final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kStorageKey = "com.zorvan.settingsSelectedPane";

  SettingsSelection(shell::Preferences& preferences, const QSet<QString>& knownIds,
                    QObject* parent = nullptr);

  const SettingsPane& pane() const { return m_pane; }
  // Most recent last.
  const std::vector<SettingsPane>& backStack() const { return m_backStack; }
  const std::vector<SettingsPane>& forwardStack() const { return m_forwardStack; }

  void select(const SettingsPane& pane);
  void goBack();
  void goForward();

 signals:
  void paneChanged(const zorvan::settings::SettingsPane& pane);
  void historyChanged();

 private:
  // A history step: the last pane of `from` comes in, the current one goes onto `to`.
  void step(std::vector<SettingsPane>& from, std::vector<SettingsPane>& to);
  void assign(const SettingsPane& pane, bool navigatingHistory);

  shell::Preferences& m_preferences;
  SettingsPane m_pane;
  std::vector<SettingsPane> m_backStack;
  std::vector<SettingsPane> m_forwardStack;
};

}  // namespace zorvan::settings
