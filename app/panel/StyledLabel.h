#pragma once

// A plain-text label drawn in one of the theme's foreground styles (primary, secondary, tertiary),
// taken from its own palette's window text at every paint, so it follows a change between light
// and dark at once. Its text is never interpreted as markup.

#include <QLabel>

#include "app/panel/logic/UITheme.h"

namespace zorvan::panel {

class StyledLabel : public QLabel {
  Q_OBJECT

 public:
  explicit StyledLabel(UITheme::Foreground style, QWidget* parent = nullptr);

  UITheme::Foreground foreground() const { return m_style; }
  void setForeground(UITheme::Foreground style);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UITheme::Foreground m_style;
};

}  // namespace zorvan::panel
