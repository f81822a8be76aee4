#pragma once

// The objects a settings sidebar test needs: in-memory preferences (seeded with the store's stored
// values), an English language manager, the provider settings store and an in-memory scan state.

#include <QMap>
#include <QStringList>
#include <QVariant>

#include "app/settings/testing/MemorySidebarScanState.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/preferences/Provider.h"
#include "app/shell/preferences/ProviderSettingsStore.h"
#include "app/shell/testing/MemoryPreferences.h"

namespace zorvan::settings::testing {

struct SidebarParts {
  explicit SidebarParts(QMap<QString, QVariant> stored = {})
      : preferences(std::move(stored)), l10n(preferences, {"en"}), store(preferences) {}

  shell::MemoryPreferences preferences;
  shell::LocalizationManager l10n;
  shell::ProviderSettingsStore store;
  MemorySidebarScanState scan;
};

// The stored value of the provider settings that hides `ids`.
inline QMap<QString, QVariant> hiding(const QStringList& ids) {
  return {{shell::ProviderSettingsStore::kHiddenKey, ids}};
}

}  // namespace zorvan::settings::testing
