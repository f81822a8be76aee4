#pragma once

// The application's own text table (menus, panel navigation, settings window), compiled in.
//
// text(key) is the key's text in the current language, else its English text, else the key
// itself. The table is built once per process at the first lookup (thread-safe), with room for
// kCapacity keys so it never grows while filling, and never changes afterwards; a lookup is one
// hash-map read and one array read, and nothing is cached per language.
// Texts are never format strings: "%@" and "%d" are filled by fillPlaceholders().
//
// text(key) reads LocalizationManager::shared(), so it belongs to the main thread; text(key,
// language) may run on any thread.

#include <QString>
#include <array>
#include <span>
#include <string_view>

#include "contracts/AppLanguage.h"

namespace zorvan::shell {

struct SettingsStringsEntry {
  std::string_view key;
  // One text per language, in contracts::AppLanguage::allCases() order.
  std::array<std::string_view, contracts::AppLanguage::kCount> texts;
};

// The table in the order it is built (SettingsStringsTable.cpp).
std::span<const SettingsStringsEntry> settingsStringsTable();

class SettingsStrings {
 public:
  static constexpr std::size_t kCapacity = 165;

  static QString text(std::string_view key);
  static QString text(std::string_view key, contracts::AppLanguage language);

  SettingsStrings() = delete;
};

}  // namespace zorvan::shell
