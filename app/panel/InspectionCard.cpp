#include "app/panel/InspectionCard.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "app/panel/ShadowCaster.h"
#include "app/panel/logic/PlainToolTip.h"

namespace zorvan::panel {
namespace {

// Wide enough for a card in the 360-pixel panel; layouts give the real width.
constexpr int kPreferredWidth = 328;

}  // namespace

InspectionCard::InspectionCard(const InspectionCardContent& content, CardVariant variant,
                               QWidget* parent)
    : QWidget(parent),
      m_content(content),
      m_variant(variant),
      m_shadow(new ShadowCaster(this, [this] {
        return InspectionCardPainter::surfaceStyle(m_variant, m_hovering, palette());
      })) {
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
  if (m_variant == CardVariant::list) setFocusPolicy(Qt::StrongFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  describe();
}

InspectionCard::~InspectionCard() { delete m_shadow; }

void InspectionCard::setContent(const InspectionCardContent& content) {
  m_content = content;
  describe();
  updateGeometry();
  update();
}

void InspectionCard::describe() {
  setAccessibleName(m_content.title);
  setAccessibleDescription(m_content.description());
}

QString InspectionCard::toolTipAt(const QPoint& position) const {
  const auto text = InspectionCardPainter::textAt(m_content, QRectF(rect()), m_variant, position);
  return text ? plainToolTip(*text) : QString();
}

int InspectionCard::heightForWidth(int width) const {
  return static_cast<int>(
      std::ceil(InspectionCardPainter::heightForWidth(m_content, width, m_variant)));
}

QSize InspectionCard::sizeHint() const {
  return {kPreferredWidth, heightForWidth(kPreferredWidth)};
}

QSize InspectionCard::minimumSizeHint() const {
  return {static_cast<int>(InspectionCardPainter::kMinHeight),
          static_cast<int>(InspectionCardPainter::kMinHeight)};
}

bool InspectionCard::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
  }
  return QWidget::event(event);
}

void InspectionCard::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  m_painter.paint(painter, QRectF(rect()), m_content, m_variant, m_hovering, palette(),
                  /*withShadow=*/false);
  if (hasFocus() && m_variant == CardVariant::list) {
    InspectionCardPainter::paintFocus(painter, QRectF(rect()), palette());
  }
}

void InspectionCard::setHovering(bool hovering) {
  if (m_hovering == hovering) return;
  m_hovering = hovering;
  if (m_variant == CardVariant::list) {
    update();
    m_shadow->update();
  }
}

void InspectionCard::enterEvent(QEnterEvent* event) {
  setHovering(true);
  QWidget::enterEvent(event);
}

void InspectionCard::leaveEvent(QEvent* event) {
  setHovering(false);
  QWidget::leaveEvent(event);
}

void InspectionCard::mouseReleaseEvent(QMouseEvent* event) {
  if (m_variant == CardVariant::list && event->button() == Qt::LeftButton &&
      rect().contains(event->position().toPoint())) {
    emit clicked();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void InspectionCard::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (m_variant == CardVariant::list &&
      (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    emit clicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace zorvan::panel
