#pragma once

// An icon-only button in the plain style: one symbol, centred in a fixed frame, and nothing else
// (no bevel, no menu arrow), with a focus ring while it has keyboard focus. The whole frame takes
// clicks. The tint is asked for at every paint with the button's palette, so it follows a palette
// change and the owner's state (call update() after the state changed). The owner sets the
// accessible name and the tooltip. Tab reaches it; a click does not take focus.
//
// Main thread only.

#include <QAbstractButton>
#include <QColor>
#include <QPalette>
#include <functional>

namespace zorvan::settings {

class SidebarSymbolButton final : public QAbstractButton {
  Q_OBJECT

 public:
  using Tint = std::function<QColor(const QPalette&)>;

  SidebarSymbolButton(QString symbol, QSize frame, qreal symbolSize, Tint tint,
                      QWidget* parent = nullptr);

  const QString& symbol() const { return m_symbol; }
  QColor tintColor() const { return m_tint(palette()); }

  QSize sizeHint() const override { return m_frame; }
  QSize minimumSizeHint() const override { return m_frame; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_symbol;
  QSize m_frame;
  qreal m_symbolSize;
  Tint m_tint;
};

}  // namespace zorvan::settings
