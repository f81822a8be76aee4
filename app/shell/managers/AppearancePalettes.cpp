/*
 * Builds the application's two fixed palettes from per-role colour tables, and sorts any palette
 * into light or dark by its window colour. Each table row sets one role in all three colour
 * groups: the active colour goes to both the active and inactive groups, and a separate colour
 * goes to disabled. paletteFor() picks between the two builders, and schemeOf() classifies a
 * palette by the active Window colour only, whatever its origin.
 */
#include "app/shell/managers/AppearancePalettes.h"

#include <array>

namespace zorvan::shell {
namespace {

// Colours are QRgb values read with QColor::fromRgba, so each must carry its alpha byte.
struct RoleColor {
  QPalette::ColorRole role;
  QRgb active;
  QRgb disabled;
};

// One table per scheme; the inactive group equals the active one, as on the desktop it imitates.
constexpr std::array<RoleColor, 20> kLight{{
    {QPalette::Window, 0xffececec, 0xffececec},
    {QPalette::WindowText, 0xff262626, 0xffa0a0a0},
    {QPalette::Base, 0xffffffff, 0xfff5f5f5},
    {QPalette::AlternateBase, 0xfff5f5f5, 0xfff5f5f5},
    {QPalette::ToolTipBase, 0xffffffff, 0xffffffff},
    {QPalette::ToolTipText, 0xff262626, 0xffa0a0a0},
    {QPalette::PlaceholderText, 0xffa0a0a0, 0xffc8c8c8},
    {QPalette::Text, 0xff262626, 0xffa0a0a0},
    {QPalette::Button, 0xfffcfcfc, 0xfff0f0f0},
    {QPalette::ButtonText, 0xff262626, 0xffa0a0a0},
    {QPalette::BrightText, 0xffff3b30, 0xffff3b30},
    {QPalette::Light, 0xffffffff, 0xffffffff},
    {QPalette::Midlight, 0xfff5f5f5, 0xfff5f5f5},
    {QPalette::Mid, 0xffc8c8c8, 0xffc8c8c8},
    {QPalette::Dark, 0xffa0a0a0, 0xffa0a0a0},
    {QPalette::Shadow, 0xff787878, 0xff787878},
    {QPalette::Highlight, 0xff007aff, 0xffdcdcdc},
    {QPalette::HighlightedText, 0xffffffff, 0xffa0a0a0},
    {QPalette::Link, 0xff0068da, 0xffa0a0a0},
    {QPalette::LinkVisited, 0xff7f3fbf, 0xffa0a0a0},
}};

// Lists the same twenty roles as kLight in the same order; makePalette takes exactly twenty rows,
// so a role added to one table changes the array size of both.
constexpr std::array<RoleColor, 20> kDark{{
    {QPalette::Window, 0xff323232, 0xff323232},
    {QPalette::WindowText, 0xffe6e6e6, 0xff6e6e6e},
    {QPalette::Base, 0xff1e1e1e, 0xff282828},
    {QPalette::AlternateBase, 0xff282828, 0xff282828},
    {QPalette::ToolTipBase, 0xff3c3c3c, 0xff3c3c3c},
    {QPalette::ToolTipText, 0xffe6e6e6, 0xff6e6e6e},
    {QPalette::PlaceholderText, 0xff7a7a7a, 0xff5a5a5a},
    {QPalette::Text, 0xffe6e6e6, 0xff6e6e6e},
    {QPalette::Button, 0xff464646, 0xff3a3a3a},
    {QPalette::ButtonText, 0xffe6e6e6, 0xff6e6e6e},
    {QPalette::BrightText, 0xffff453a, 0xffff453a},
    {QPalette::Light, 0xff5a5a5a, 0xff5a5a5a},
    {QPalette::Midlight, 0xff4b4b4b, 0xff4b4b4b},
    {QPalette::Mid, 0xff2d2d2d, 0xff2d2d2d},
    {QPalette::Dark, 0xff1e1e1e, 0xff1e1e1e},
    {QPalette::Shadow, 0xff0f0f0f, 0xff0f0f0f},
    {QPalette::Highlight, 0xff0a84ff, 0xff464646},
    {QPalette::HighlightedText, 0xffffffff, 0xff6e6e6e},
    {QPalette::Link, 0xff419cff, 0xff6e6e6e},
    {QPalette::LinkVisited, 0xffb48cf0, 0xff6e6e6e},
}};

// Every role in the table is set in the Active, Inactive and Disabled groups.
QPalette makePalette(const std::array<RoleColor, 20>& table) {
  QPalette palette;
  for (const RoleColor& entry : table) {
    palette.setColor(QPalette::Active, entry.role, QColor::fromRgba(entry.active));
    // The inactive group copies the active colour, so an unfocused window looks the same as a
    // focused one.
    palette.setColor(QPalette::Inactive, entry.role, QColor::fromRgba(entry.active));
    palette.setColor(QPalette::Disabled, entry.role, QColor::fromRgba(entry.disabled));
  }
  return palette;
}

}  // namespace

QPalette lightPalette() { return makePalette(kLight); }
QPalette darkPalette() { return makePalette(kDark); }

QPalette paletteFor(ColorScheme scheme) {
  // Any scheme other than `dark` yields the light palette.
  return scheme == ColorScheme::dark ? darkPalette() : lightPalette();
}

ColorScheme schemeOf(const QPalette& palette) {
  // QColor lightness runs from 0 to 255, so a Window colour of lightness 127 is dark and one of
  // 128 is light; other roles are not consulted.
  return palette.color(QPalette::Active, QPalette::Window).lightness() < 128 ? ColorScheme::dark
                                                                             : ColorScheme::light;
}

}  // namespace zorvan::shell
