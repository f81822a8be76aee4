#pragma once

// How the application looks: following the system, always dark or always light.
// The raw value is what the appearance manager stores under kStorageKey; appKitAppearanceName is
// the named appearance to force, or nothing for `system` (windows follow the system setting).

#include <array>
#include <optional>
#include <string_view>

namespace zorvan::contracts {

class AppearanceMode {
 public:
  enum Value { system, dark, light };
  static constexpr std::string_view kStorageKey = "com.zorvan.appearanceMode";

  constexpr AppearanceMode(Value value) : m_value(value) {}

  static const std::array<AppearanceMode, 3>& allCases();
  // Exact, case-sensitive match.
  static std::optional<AppearanceMode> fromRawValue(std::string_view raw);

  constexpr Value value() const { return m_value; }
  std::string_view rawValue() const;
  // A fixed English caption, never translated.
  std::string_view label() const;
  std::string_view symbolName() const;
  std::optional<std::string_view> appKitAppearanceName() const;
  // system → dark → light → system.
  AppearanceMode next() const;

  friend constexpr bool operator==(AppearanceMode a, AppearanceMode b) {
    return a.m_value == b.m_value;
  }

 private:
  Value m_value;
};

}  // namespace zorvan::contracts
