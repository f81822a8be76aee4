#include "app/settings/panes/SettingsPaneContent.h"

#include <QWidget>
#include <algorithm>

#include "app/settings/logic/SettingsPane.h"
#include "app/settings/panes/AboutPane.h"
#include "app/settings/panes/GeneralPane.h"
#include "app/settings/panes/PrivacyPane.h"
#include "app/settings/panes/SettingsProviderDetailView.h"
#include "app/settings/panes/UpdatesPane.h"
#include "app/shell/managers/LocalizationManager.h"
#include "contracts/AuditStrings.h"

namespace zorvan::settings {

// Makes a new widget, owned by the caller, chosen by the pane's kind. A provider pane looks up its
// identifier in a catalog built for the current interface language. When the identifier is absent,
// it falls back to the general pane.
std::unique_ptr<QWidget> createSettingsPaneContent(const SettingsPane& pane,
                                                   const SettingsPaneContext& context) {
  switch (pane.kind()) {
    case SettingsPane::Kind::provider: {
      // The catalog is rebuilt on every call from the default identifiers, icons and audit
      // strings, so names follow the current language.
      const std::vector<shell::Provider> known =
          shell::providerCatalog(shell::defaultProviderIds(), shell::defaultProviderIcons(),
                                 contracts::AuditStrings::values(), context.l10n.language());
      const auto found = std::find_if(known.begin(), known.end(), [&pane](const auto& provider) {
        return provider.id == pane.providerId();
      });
      // An identifier missing from the catalog gets the general pane instead of an empty column.
      if (found == known.end()) return std::make_unique<GeneralPane>(context);
      return std::make_unique<SettingsProviderDetailView>(*found, context.model, context.settings,
                                                          context.l10n, context.opener);
    }
    case SettingsPane::Kind::general:
      return std::make_unique<GeneralPane>(context);
    case SettingsPane::Kind::appearance:
      return std::make_unique<AppearancePane>(context);
    case SettingsPane::Kind::privacy:
      return std::make_unique<PrivacyPane>(context);
    case SettingsPane::Kind::updates:
      return std::make_unique<UpdatesPane>(context);
    case SettingsPane::Kind::about:
      return std::make_unique<AboutPane>(context);
  }
  // Reached only for a kind value outside the named cases.
  return std::make_unique<GeneralPane>(context);
}

}  // namespace zorvan::settings
