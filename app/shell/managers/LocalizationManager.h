#pragma once

// The current interface language of the application; every text lookup reads it.
//
// At construction the language is AppLanguage::from() of the text stored under
// AppLanguage::kStorageKey and the user's preferred languages (the stored language, else the best
// match of the preferences, else English). Construction writes nothing.
// setLanguage() publishes and stores; publishLanguage() only publishes (a bound picker's write).
// languageChanged() is emitted when the published language changes.
//
// Main thread only (asserted in debug builds). The preferences must outlive the manager.

#include <QObject>
#include <string>
#include <vector>

#include "app/shell/preferences/Preferences.h"
#include "contracts/AppLanguage.h"

namespace zorvan::shell {

class LocalizationManager final : public QObject {
  Q_OBJECT

 public:
  using AppLanguage = contracts::AppLanguage;

  LocalizationManager(Preferences& preferences, const std::vector<std::string>& preferredLanguages,
                      QObject* parent = nullptr);

  // The process-wide manager over userPreferences() and the environment's preferred languages
  // (contracts::systemPreferredLanguages()); made at first use, never destroyed.
  static LocalizationManager& shared();

  AppLanguage language() const { return m_language; }
  void setLanguage(AppLanguage language);
  void publishLanguage(AppLanguage language);

 signals:
  void languageChanged(zorvan::contracts::AppLanguage language);

 private:
  Preferences& m_preferences;
  AppLanguage m_language;
};

}  // namespace zorvan::shell
