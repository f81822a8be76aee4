/*
 * Finds keys through a hash index from key to table entry, built once from settingsStringsTable()
 * in a function-local static. text() then picks the language's text, else English, else the key.
 */
#include "app/shell/text/SettingsStrings.h"

#include <unordered_map>

#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/QtText.h"

namespace zorvan::shell {
namespace {

using Index = std::unordered_map<std::string_view, const SettingsStringsEntry*>;

const Index& index() {
  static const Index built = [] {
    Index map;
    map.reserve(SettingsStrings::kCapacity);
    // On a duplicate key emplace keeps the first entry, so a later duplicate is never reachable.
    for (const SettingsStringsEntry& entry : settingsStringsTable()) map.emplace(entry.key, &entry);
    return map;
  }();
  return built;
}

}  // namespace

QString SettingsStrings::text(std::string_view key) {
  return text(key, LocalizationManager::shared().language());
}

QString SettingsStrings::text(std::string_view key, contracts::AppLanguage language) {
  const auto found = index().find(key);
  if (found == index().end()) return toQString(key);
  const auto& texts = found->second->texts;
  // An empty text marks a missing translation, and English is the slot at defaultLanguage()'s
  // index.
  if (!texts[language.index()].empty()) return toQString(texts[language.index()]);
  const std::string_view english = texts[contracts::AppLanguage::defaultLanguage().index()];
  return english.empty() ? toQString(key) : toQString(english);
}

}  // namespace zorvan::shell
