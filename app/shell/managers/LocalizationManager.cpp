/*
 * Keeps the interface language, taken at construction from the stored preference and the
 * environment's preferred languages, and written back on each setLanguage(). Publishing is
 * separate from storing so that a bound picker can change the language without a write.
 */
#include "app/shell/managers/LocalizationManager.h"

#include "app/shell/preferences/SettingsPreferences.h"
#include "app/shell/runtime/MainThread.h"
#include "app/shell/text/QtText.h"

namespace zorvan::shell {
namespace {

const QString kLanguageKey = toQString(contracts::AppLanguage::kStorageKey);

contracts::AppLanguage startLanguage(const Preferences& preferences,
                                     const std::vector<std::string>& preferredLanguages) {
  std::optional<std::string> stored;
  // An absent key leaves `stored` empty, so from() chooses from the preferred languages alone.
  if (const auto text = preferences.text(kLanguageKey)) stored = text->toStdString();
  return contracts::AppLanguage::from(stored, preferredLanguages);
}

}  // namespace

LocalizationManager::LocalizationManager(Preferences& preferences,
                                         const std::vector<std::string>& preferredLanguages,
                                         QObject* parent)
    : QObject(parent),
      m_preferences(preferences),
      m_language(startLanguage(preferences, preferredLanguages)) {}

LocalizationManager& LocalizationManager::shared() {
  // The static is initialised once; the manager is never deleted.
  static LocalizationManager* const manager =
      new LocalizationManager(userPreferences(), contracts::systemPreferredLanguages());
  return *manager;
}

void LocalizationManager::setLanguage(AppLanguage language) {
  publishLanguage(language);
  // The language is stored after the signal, and also when publishLanguage returned early on an
  // equal language.
  m_preferences.setText(kLanguageKey, toQString(language.rawValue()));
}

void LocalizationManager::publishLanguage(AppLanguage language) {
  assertMainThread();
  // An equal language emits nothing.
  if (language == m_language) return;
  m_language = language;
  emit languageChanged(language);
}

}  // namespace zorvan::shell
