#include "app/panel/logic/PanelTextKeys.h"

#include <array>

namespace zorvan::panel {

std::span<const std::string_view> panelTextKeys() {
#define ZORVAN_PANEL_TEXT_KEY(name) textkey::name,
  static constexpr std::array kKeys{ZORVAN_PANEL_TEXT_KEYS(ZORVAN_PANEL_TEXT_KEY)};
#undef ZORVAN_PANEL_TEXT_KEY
  return kKeys;
}

}  // namespace zorvan::panel
