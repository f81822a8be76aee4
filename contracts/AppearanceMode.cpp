#include "contracts/AppearanceMode.h"

namespace zorvan::contracts {
namespace {

struct ModeFacts {
  std::string_view raw;
  std::string_view label;
  std::string_view symbol;
  std::string_view appearance;  // empty: none forced
  AppearanceMode::Value next;
};

constexpr std::array<ModeFacts, 3> kFacts{{
    {"system", "System", "circle.lefthalf.filled", "", AppearanceMode::dark},
    {"dark", "Dark", "moon", "NSAppearanceNameDarkAqua", AppearanceMode::light},
    {"light", "Light", "sun.max", "NSAppearanceNameAqua", AppearanceMode::system},
}};

const ModeFacts& facts(AppearanceMode mode) {
  return kFacts[static_cast<std::size_t>(mode.value())];
}

}  // namespace

const std::array<AppearanceMode, 3>& AppearanceMode::allCases() {
  static constexpr std::array<AppearanceMode, 3> kAll{system, dark, light};
  return kAll;
}

std::optional<AppearanceMode> AppearanceMode::fromRawValue(std::string_view raw) {
  for (AppearanceMode mode : allCases()) {
    if (mode.rawValue() == raw) return mode;
  }
  return std::nullopt;
}

std::string_view AppearanceMode::rawValue() const { return facts(*this).raw; }
std::string_view AppearanceMode::label() const { return facts(*this).label; }
std::string_view AppearanceMode::symbolName() const { return facts(*this).symbol; }

std::optional<std::string_view> AppearanceMode::appKitAppearanceName() const {
  const std::string_view name = facts(*this).appearance;
  if (name.empty()) return std::nullopt;
  return name;
}

AppearanceMode AppearanceMode::next() const { return facts(*this).next; }

}  // namespace zorvan::contracts
