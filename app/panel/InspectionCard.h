#pragma once

// One finding as a card widget, in the list or the detail variant, drawn by
// InspectionCardPainter (the list's row delegate draws the same way).
//
// Both variants track the pointer; only the list variant shows the hover highlight (the accent
// surface) and the chevron, and only it acts as a button: focusable, clicked() on a left-button
// release inside it or on Space, Enter or Return. The detail variant lets title and subtitle wrap
// to three lines and reports the height that needs (heightForWidth).
//
// The accessible name is the title, the accessible description the subtitle and the state label.
// Title and subtitle show themselves as tooltips over their text, as plain text whatever they
// contain.

#include <QWidget>

#include "app/panel/logic/InspectionCardModel.h"
#include "app/panel/logic/InspectionCardPainter.h"

namespace zorvan::panel {

class ShadowCaster;

class InspectionCard : public QWidget {
  Q_OBJECT

 public:
  InspectionCard(const InspectionCardContent& content, CardVariant variant,
                 QWidget* parent = nullptr);
  ~InspectionCard() override;

  void setContent(const InspectionCardContent& content);
  const InspectionCardContent& content() const { return m_content; }
  CardVariant variant() const { return m_variant; }
  bool hovering() const { return m_hovering; }
  // The tooltip (rich text that shows the outside text literally) at `position`, or empty.
  QString toolTipAt(const QPoint& position) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 signals:
  void clicked();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setHovering(bool hovering);
  void describe();

  InspectionCardContent m_content;
  CardVariant m_variant;
  bool m_hovering = false;
  InspectionCardPainter m_painter;
  ShadowCaster* m_shadow;
};

}  // namespace zorvan::panel
