#pragma once

// The three backgrounds of the settings window, apart from their widgets.
//
// Qt has no translucent window materials, so each material is a plain fill taken from the palette
// at paint time, which makes it follow the light or dark palette and the window's active or
// inactive colour group: the sidebar a slightly shaded window colour, the detail background and
// the titlebar cover the window colour itself. The blending mode is recorded only: with opaque
// fills "behind the window" and "within the window" look the same.

#include <QColor>
#include <QPalette>

namespace zorvan::settings {

enum class SettingsMaterial { sidebar, windowBackground, headerView };
enum class BlendingMode { behindWindow, withinWindow };

// The share of the text colour mixed into the window colour for the sidebar.
inline constexpr qreal kSidebarShade = 0.04;

QColor materialFill(SettingsMaterial material, const QPalette& palette);

}  // namespace zorvan::settings
