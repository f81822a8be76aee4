#include "app/panel/GlassFrame.h"

#include <QPainter>

namespace zorvan::panel {

GlassFrame::GlassFrame(LiquidGlassCardModifier card, QWidget* parent)
    : QWidget(parent),
      m_modifier(card),
      m_shadow(new ShadowCaster(this, [this] { return surfaceStyle(); })) {}

GlassFrame::GlassFrame(LiquidGlassInputModifier input, QWidget* parent)
    : QWidget(parent),
      m_modifier(input),
      m_shadow(new ShadowCaster(this, [this] { return surfaceStyle(); })) {}

GlassFrame::~GlassFrame() { delete m_shadow; }

void GlassFrame::setCard(LiquidGlassCardModifier card) {
  m_modifier = card;
  restyle();
}

void GlassFrame::setInput(LiquidGlassInputModifier input) {
  m_modifier = input;
  restyle();
}

SurfaceStyle GlassFrame::surfaceStyle() const {
  return std::visit([this](const auto& modifier) { return modifier.style(palette()); }, m_modifier);
}

void GlassFrame::restyle() {
  update();
  m_shadow->update();
}

void GlassFrame::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  paintSurface(painter, QRectF(rect()), surfaceStyle());
}

}  // namespace zorvan::panel
