#pragma once

// Display labels of the raw words of findings and changes, through the audit string table.
//
// sourceDisplayLabel(key), the first rule that applies (exact, case-sensitive comparisons):
//   "status" and "fv.status" → "FileVault"; "mdm" → "MDM"; "ddm" → "DDM"; "ai" → "AI";
//   "gatewayCA" → "SWG · " + the table's text of "rootCA";
//   a key beginning with "fv." → the table's text of the key without those three characters;
//   any other key → the table's text of the key.
// valueDisplayLabel(value): "yes" → the text of "encrypted", "no" → the text of "notEncrypted",
//   any other value → the text of the value.
// The fixed labels and the "SWG · " prefix are the same in every language; a key the table lacks
// shows as itself.
//
// The one-argument forms use the shipped table in LocalizationManager::shared()'s language, so
// they belong to the main thread; the others are pure.

#include <QString>
#include <string_view>

#include "contracts/AuditStrings.h"

namespace zorvan::shell {

QString sourceDisplayLabel(std::string_view key);
QString sourceDisplayLabel(std::string_view key, const contracts::AuditTable& table,
                           contracts::AppLanguage language);

QString valueDisplayLabel(std::string_view value);
QString valueDisplayLabel(std::string_view value, const contracts::AuditTable& table,
                          contracts::AppLanguage language);

}  // namespace zorvan::shell
