/*
 * Each label function checks its fixed table first by exact comparison and otherwise falls back to
 * AuditStrings::text with the given table and language. The one-argument forms only supply the
 * shipped table and the current language.
 */
#include "app/shell/text/DisplayLabels.h"

#include <array>
#include <utility>

#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/QtText.h"

namespace zorvan::shell {
namespace {

using contracts::AuditStrings;

// Product and protocol names: never translated.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kFixedLabels{{
    {"status", "FileVault"},
    {"fv.status", "FileVault"},
    {"mdm", "MDM"},
    {"ddm", "DDM"},
    {"ai", "AI"},
}};

// These map value words to table keys, not to finished labels, so the returned text still follows
// the language.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kValueKeys{{
    {"yes", "encrypted"},
    {"no", "notEncrypted"},
}};

constexpr std::string_view kFileVaultPrefix = "fv.";

}  // namespace

QString sourceDisplayLabel(std::string_view key, const contracts::AuditTable& table,
                           contracts::AppLanguage language) {
  // The fixed table is checked before the "fv." prefix, so "fv.status" gives "FileVault" and is
  // never stripped to "status".
  for (const auto& [word, label] : kFixedLabels) {
    if (key == word) return toQString(label);
  }
  if (key == "gatewayCA") {
    return QStringLiteral("SWG · ") + toQString(AuditStrings::text(table, "rootCA", language));
  }
  // Only the local view changes: "fv.x" looks up "x".
  if (key.starts_with(kFileVaultPrefix)) key.remove_prefix(kFileVaultPrefix.size());
  return toQString(AuditStrings::text(table, key, language));
}

QString valueDisplayLabel(std::string_view value, const contracts::AuditTable& table,
                          contracts::AppLanguage language) {
  for (const auto& [word, key] : kValueKeys) {
    if (value == word) return toQString(AuditStrings::text(table, key, language));
  }
  return toQString(AuditStrings::text(table, value, language));
}

QString sourceDisplayLabel(std::string_view key) {
  return sourceDisplayLabel(key, AuditStrings::values(), LocalizationManager::shared().language());
}

QString valueDisplayLabel(std::string_view value) {
  return valueDisplayLabel(value, AuditStrings::values(), LocalizationManager::shared().language());
}

}  // namespace zorvan::shell
