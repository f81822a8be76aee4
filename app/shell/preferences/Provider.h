#pragma once

// The eight providers (checks) the user can show, hide and reorder, and their catalog.
//
// providerCatalog() pairs identifiers and icon names element by element (as many providers as the
// shorter list has elements); each display name is the audit string table's text of the
// identifier, looked up at call time, so a catalog is in the language current when it is made.
// The forms without a table and language use the shipped table in LocalizationManager::shared()'s
// language, so they belong to the main thread.

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "contracts/AuditStrings.h"

namespace zorvan::shell {

struct Provider {
  QString id;
  QString displayName;
  QString icon;  // the name of a symbol image

  friend bool operator==(const Provider&, const Provider&) = default;
};

// "profiles", "privacy", "extensions", "certificates", "disk", "agents", "preferences",
// "history": the default order.
const QStringList& defaultProviderIds();
// The icon names of defaultProviderIds(), element by element.
const QStringList& defaultProviderIcons();

std::vector<Provider> providerCatalog(const QStringList& ids, const QStringList& icons);
std::vector<Provider> providerCatalog(const QStringList& ids, const QStringList& icons,
                                      const contracts::AuditTable& table,
                                      contracts::AppLanguage language);

// The default catalog by identifier, made anew on every call.
std::map<QString, Provider> providers();

}  // namespace zorvan::shell
