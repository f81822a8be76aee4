#pragma once

// The twelve interface languages, in the fixed order that is also the order of the texts in the
// audit string table.
//
// The raw value is the language code stored in preferences and given to the localisation matcher.
// The matcher behaves like the platform's for these twelve codes: an exact tag wins (letter case
// and "_" versus "-" aside); Chinese goes by script (Hans/Hant), else by region (TW, HK and MO are
// Traditional, any other region or none Simplified); any Portuguese becomes "pt-BR"; otherwise the
// base language decides. Preferences are tried most preferred first; the first that matches wins.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::contracts {

class AppLanguage {
 public:
  enum Value {
    english,
    simplifiedChinese,
    traditionalChinese,
    japanese,
    korean,
    german,
    spanish,
    french,
    italian,
    brazilianPortuguese,
    russian,
    indonesian,
  };
  static constexpr std::size_t kCount = 12;
  static constexpr std::string_view kStorageKey = "com.zorvan.appLanguage";

  constexpr AppLanguage(Value value) : m_value(value) {}

  static const std::array<AppLanguage, kCount>& allCases();
  static constexpr AppLanguage defaultLanguage() { return english; }
  // Exact, case-sensitive match of the code.
  static std::optional<AppLanguage> fromRawValue(std::string_view raw);

  constexpr Value value() const { return m_value; }
  // The position in allCases(): the column in the audit string table.
  constexpr std::size_t index() const { return static_cast<std::size_t>(m_value); }
  std::string_view rawValue() const;
  std::string_view websiteLocale() const;
  std::string_view shortCode() const;
  std::string_view endonym() const;

  // The stored choice when present and non-empty (english for an unknown code), else the
  // preferred system language of `preferences`.
  static AppLanguage from(const std::optional<std::string>& storedValue,
                          const std::vector<std::string>& preferences);
  // english for an empty list or when nothing matches.
  static AppLanguage preferredSystemLanguage(const std::vector<std::string>& preferences);

  // The matcher: the first of `available` that serves the preferences best, or nothing.
  static std::optional<std::string> bestLocalization(const std::vector<std::string>& available,
                                                     const std::vector<std::string>& preferences);

  friend constexpr bool operator==(AppLanguage a, AppLanguage b) { return a.m_value == b.m_value; }

 private:
  Value m_value;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The user's preferred languages as language tags, most preferred first: the colon-separated
// entries of LANGUAGE, then the first set one of LC_ALL, LC_MESSAGES and LANG. "de_DE.UTF-8@euro"
// becomes "de-DE"; "C" and "POSIX" name no language, and, as gettext does, LANGUAGE is ignored
// when the locale is explicitly "C" or "POSIX".
std::vector<std::string> systemPreferredLanguages(const EnvironmentLookup& lookup);
std::vector<std::string> systemPreferredLanguages();

}  // namespace zorvan::contracts
