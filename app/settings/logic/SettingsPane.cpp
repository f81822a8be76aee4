#include "app/settings/logic/SettingsPane.h"

#include <array>
#include <string_view>

#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings {
namespace {

struct AppPane {
  SettingsPane::Kind kind;
  QStringView word;           // the stored form
  std::string_view titleKey;  // the application text of the title
};

constexpr std::array<AppPane, 5> kAppPanes{{
    {SettingsPane::Kind::general, u"general", "general"},
    {SettingsPane::Kind::appearance, u"appearance", "appearance"},
    {SettingsPane::Kind::privacy, u"privacy", "privacyAndSecurity"},
    {SettingsPane::Kind::updates, u"updates", "updates"},
    {SettingsPane::Kind::about, u"about", "about"},
}};

constexpr QStringView kProviderPrefix = u"provider:";

const AppPane* appPane(SettingsPane::Kind kind) {
  for (const AppPane& pane : kAppPanes) {
    if (pane.kind == kind) return &pane;
  }
  return nullptr;
}

}  // namespace

QString SettingsPane::storedValue() const {
  if (m_kind == Kind::provider) return kProviderPrefix.toString() + m_providerId;
  return appPane(m_kind)->word.toString();
}

std::optional<SettingsPane> SettingsPane::from(QStringView storedValue,
                                               const QSet<QString>& knownIds) {
  for (const AppPane& pane : kAppPanes) {
    if (storedValue == pane.word) return SettingsPane(pane.kind);
  }
  if (storedValue.startsWith(kProviderPrefix)) {
    const QString id = storedValue.mid(kProviderPrefix.size()).toString();
    if (knownIds.contains(id)) return provider(id);
  }
  return std::nullopt;
}

QString SettingsPane::title(const std::vector<shell::Provider>& providers,
                            contracts::AppLanguage language) const {
  if (m_kind != Kind::provider) {
    return shell::SettingsStrings::text(appPane(m_kind)->titleKey, language);
  }
  for (const shell::Provider& provider : providers) {
    if (provider.id == m_providerId) return provider.displayName;
  }
  return m_providerId;
}

QString SettingsPane::title(const std::vector<shell::Provider>& providers) const {
  return title(providers, shell::LocalizationManager::shared().language());
}

}  // namespace zorvan::settings
