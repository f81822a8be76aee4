#pragma once

// The application's own light and dark palettes (drawn by the Fusion style), and the scheme a
// palette stands for.

#include <QPalette>

namespace zorvan::shell {

enum class ColorScheme { light, dark };

QPalette lightPalette();
QPalette darkPalette();
QPalette paletteFor(ColorScheme scheme);

// dark when the palette's window colour is dark (lightness below half), else light.
ColorScheme schemeOf(const QPalette& palette);

}  // namespace zorvan::shell
