/*
 * Builds the provider catalog by pairing identifier and icon lists index by index and naming each
 * entry from the audit string table. The default lists are function-local statics built on first
 * use. providers() indexes a freshly built default catalog by identifier.
 */
#include "app/shell/preferences/Provider.h"

#include <algorithm>

#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/QtText.h"

namespace zorvan::shell {

const QStringList& defaultProviderIds() {
  // Index i here pairs with index i in defaultProviderIcons(), so the two lists must change
  // together.
  static const QStringList ids{"profiles", "privacy", "extensions",  "certificates",
                               "disk",     "agents",  "preferences", "history"};
  return ids;
}

const QStringList& defaultProviderIcons() {
  static const QStringList icons{"square.3.layers.3d",
                                 "hand.raised",
                                 "puzzlepiece.extension",
                                 "checkmark.seal",
                                 "lock",
                                 "terminal",
                                 "slider.horizontal.3",
                                 "clock.arrow.circlepath"};
  return icons;
}

std::vector<Provider> providerCatalog(const QStringList& ids, const QStringList& icons,
                                      const contracts::AuditTable& table,
                                      contracts::AppLanguage language) {
  std::vector<Provider> catalog;
  // Entries beyond the shorter list are dropped. E.g. 8 identifiers and 7 icons give 7 providers,
  // and the last identifier is lost.
  const qsizetype count = std::min(ids.size(), icons.size());
  catalog.reserve(static_cast<std::size_t>(count));
  for (qsizetype i = 0; i < count; ++i) {
    const QString displayName =
        toQString(contracts::AuditStrings::text(table, ids[i].toStdString(), language));
    catalog.push_back(Provider{ids[i], displayName, icons[i]});
  }
  return catalog;
}

std::vector<Provider> providerCatalog(const QStringList& ids, const QStringList& icons) {
  // The language is read on every call, so a catalog made before a language switch keeps its old
  // names.
  return providerCatalog(ids, icons, contracts::AuditStrings::values(),
                         LocalizationManager::shared().language());
}

std::map<QString, Provider> providers() {
  std::map<QString, Provider> byId;
  // emplace keeps the first provider for an identifier, so a repeated identifier in the list would
  // be dropped.
  for (Provider& provider : providerCatalog(defaultProviderIds(), defaultProviderIcons())) {
    byId.emplace(provider.id, std::move(provider));
  }
  return byId;
}

}  // namespace zorvan::shell
