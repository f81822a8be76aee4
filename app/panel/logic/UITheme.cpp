#include "app/panel/logic/UITheme.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::panel::UITheme {
namespace {

bool isDark(const QPalette& palette) {
  return shell::schemeOf(palette) == shell::ColorScheme::dark;
}

}  // namespace

FontSpec fontSpec(FontRole role) {
  switch (role) {
    case FontRole::body:
      return {13, QFont::Normal, false};
    case FontRole::bodyBold:
      return {13, QFont::DemiBold, false};
    case FontRole::sub:
      return {11, QFont::Normal, false};
    case FontRole::subBold:
      return {11, QFont::Medium, false};
    case FontRole::fingerprint:
      return {11, QFont::Normal, true};
  }
  return {13, QFont::Normal, false};
}

QFont font(FontRole role) {
  const FontSpec spec = fontSpec(role);
  return spec.monospaced ? monospacedFont(spec.pixelSize, spec.weight)
                         : systemFont(spec.pixelSize, spec.weight);
}

QFont systemFont(qreal pixelSize, QFont::Weight weight) {
  QFont font = QGuiApplication::font();
  font.setWeight(weight);
  return withPixelSize(font, pixelSize);
}

QFont monospacedFont(qreal pixelSize, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setWeight(weight);
  return withPixelSize(font, pixelSize);
}

QColor withOpacity(QColor color, qreal opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QColor foreground(const QPalette& palette, Foreground style) {
  const QColor text = palette.color(QPalette::WindowText);
  switch (style) {
    case Foreground::primary:
      return text;
    case Foreground::secondary:
      return withOpacity(text, 0.5);
    case Foreground::tertiary:
      return withOpacity(text, 0.26);
  }
  return text;
}

QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }

QColor controlBackground(const QPalette& palette) { return palette.color(QPalette::Base); }

QColor green(const QPalette& palette) {
  return isDark(palette) ? QColor(48, 209, 88) : QColor(40, 180, 75);
}

QColor orange(const QPalette& palette) {
  return isDark(palette) ? QColor(255, 159, 10) : QColor(245, 140, 0);
}

}  // namespace zorvan::panel::UITheme
