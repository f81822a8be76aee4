#pragma once

// A container drawn as a glass card or input box (GlassSurface.h) behind its children, with its
// drop shadow on its parent (ShadowCaster.h). The modifier is the caller's to change: hover,
// focus and accent are passed in, never tracked here.

#include <QWidget>
#include <variant>

#include "app/panel/ShadowCaster.h"
#include "app/panel/logic/GlassSurface.h"

namespace zorvan::panel {

class GlassFrame : public QWidget {
  Q_OBJECT

 public:
  explicit GlassFrame(LiquidGlassCardModifier card, QWidget* parent = nullptr);
  explicit GlassFrame(LiquidGlassInputModifier input, QWidget* parent = nullptr);
  ~GlassFrame() override;

  void setCard(LiquidGlassCardModifier card);
  void setInput(LiquidGlassInputModifier input);
  SurfaceStyle surfaceStyle() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle();

  std::variant<LiquidGlassCardModifier, LiquidGlassInputModifier> m_modifier;
  ShadowCaster* m_shadow;
};

}  // namespace zorvan::panel
