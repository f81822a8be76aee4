#include "app/settings/logic/SettingsSelection.h"

#include "app/shell/runtime/MainThread.h"

namespace zorvan::settings {
namespace {

SettingsPane storedPane(const shell::Preferences& preferences, const QSet<QString>& knownIds) {
  const QString stored =
      preferences.text(QString::fromLatin1(SettingsSelection::kStorageKey)).value_or(QString());
  return SettingsPane::from(stored, knownIds).value_or(SettingsPane::general());
}

}  // namespace

SettingsSelection::SettingsSelection(shell::Preferences& preferences, const QSet<QString>& knownIds,
                                     QObject* parent)
    : QObject(parent), m_preferences(preferences), m_pane(storedPane(preferences, knownIds)) {}

void SettingsSelection::select(const SettingsPane& pane) { assign(pane, false); }

void SettingsSelection::goBack() { step(m_backStack, m_forwardStack); }

void SettingsSelection::goForward() { step(m_forwardStack, m_backStack); }

void SettingsSelection::step(std::vector<SettingsPane>& from, std::vector<SettingsPane>& to) {
  if (from.empty()) return;
  const SettingsPane target = from.back();
  from.pop_back();
  to.push_back(m_pane);
  assign(target, true);
}

void SettingsSelection::assign(const SettingsPane& pane, bool navigatingHistory) {
  shell::assertMainThread();
  if (pane == m_pane) {
    // Only reachable from a history step, whose stacks have already moved.
    if (navigatingHistory) emit historyChanged();
    return;
  }
  if (!navigatingHistory) {
    m_backStack.push_back(m_pane);
    m_forwardStack.clear();
  }
  m_pane = pane;
  m_preferences.setText(QString::fromLatin1(kStorageKey), m_pane.storedValue());
  emit paneChanged(m_pane);
  emit historyChanged();
}

}  // namespace zorvan::settings
