#include "app/settings/SettingsSegmentedControl.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "app/shell/managers/AppearancePalettes.h"
#include "app/shell/text/TextStyles.h"

namespace zorvan::settings {
namespace {

// The horizontal room a segment wants around its text.
constexpr int kSegmentPadding = 24;

QFont labelFont() {
  return shell::withPixelSize(QGuiApplication::font(), kSegmentedLabelPixelSize);
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// Fills `rect` and draws a border of `width` inside its edge.
void fillWithInnerBorder(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                         const QColor& border, qreal width) {
  painter.fillPath(roundedRect(rect, radius), fill);
  const qreal half = width / 2;
  painter.strokePath(roundedRect(rect.adjusted(half, half, -half, -half), radius - half),
                     QPen(border, width));
}

// A soft shadow of a rounded rectangle: layers spread over the blur radius stand in for a
// Gaussian blur, which at one pixel looks the same.
void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
  const QRectF shadow = rect.translated(0, kSegmentedShadowOffsetY);
  constexpr int kLayers = 3;
  QColor layer = color;
  layer.setAlphaF(color.alphaF() / kLayers);
  for (int i = 0; i < kLayers; ++i) {
    const qreal spread = kSegmentedShadowBlur * (1 - 2.0 * i / (kLayers - 1)) * 0.67;
    painter.fillPath(
        roundedRect(shadow.adjusted(-spread, -spread, spread, spread), radius + spread), layer);
  }
}

class SegmentButton final : public QAbstractButton {
 public:
  SegmentButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setAccessibleName(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(labelFont());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = rect().adjusted(4, 0, -4, 0);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    if (hasFocus()) {
      painter.setRenderHint(QPainter::Antialiasing);
      QColor ring = palette().color(QPalette::Highlight);
      ring.setAlphaF(0.6f);
      painter.strokePath(roundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kSegmentedThumbRadius),
                         QPen(ring, 2));
    }
  }

  void changeEvent(QEvent* event) override {
    // The label size is fixed in pixels, whatever the application font's size.
    if (event->type() == QEvent::FontChange && font().pixelSize() != kSegmentedLabelPixelSize) {
      setFont(shell::withPixelSize(font(), kSegmentedLabelPixelSize));
    }
    QAbstractButton::changeEvent(event);
  }
};

}  // namespace

SettingsSegmentedControl::SettingsSegmentedControl(const QStringList& labels,
                                                   Binding<int> selection, QWidget* parent)
    : QWidget(parent), m_selection(std::move(selection)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  for (int i = 0; i < labels.size(); ++i) {
    auto* button = new SegmentButton(labels[i], this);
    connect(button, &QAbstractButton::toggled, this,
            [this, i](bool checked) { segmentToggled(i, checked); });
    m_segments.push_back(button);
  }
  m_animation.setDuration(kSegmentedThumbMoveMs);
  m_animation.setEasingCurve(segmentedThumbEasing());
  connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_thumb = value.toRectF();
    update();
  });
  connect(&m_animation, &QVariantAnimation::finished, this, [this] {
    m_thumbAppearing = false;
    update();
  });
  showSelection(m_selection.get ? m_selection.get() : -1, false);
}

QAbstractButton* SettingsSegmentedControl::segment(int index) const {
  return index >= 0 && index < count() ? m_segments[static_cast<std::size_t>(index)] : nullptr;
}

void SettingsSegmentedControl::refresh() {
  // The owner's change signal for this control's own write: the thumb slides there next.
  if (m_writing) return;
  showSelection(m_selection.get ? m_selection.get() : -1, false);
}

bool SettingsSegmentedControl::isDark() const {
  return shell::schemeOf(palette()) == shell::ColorScheme::dark;
}

qreal SettingsSegmentedControl::separatorOpacity(int index) const {
  return segmentedSeparatorOpacity(index, m_selected, isDark());
}

std::optional<QRectF> SettingsSegmentedControl::thumbRect() const { return m_thumb; }

void SettingsSegmentedControl::segmentToggled(int index, bool checked) {
  if (m_syncing) return;
  if (!checked || index == m_selected) {
    // The selected segment was clicked again: it stays selected, and nothing is written.
    showSelection(m_selected, false);
    return;
  }
  if (m_selection.get && m_selection.get() == index) {
    showSelection(index, true);
    return;
  }
  const QPointer<SettingsSegmentedControl> self(this);
  m_writing = true;
  if (m_selection.set) m_selection.set(index);
  if (!self) return;
  m_writing = false;
  showSelection(m_selection.get ? m_selection.get() : -1, true);
}

void SettingsSegmentedControl::showSelection(int index, bool animated) {
  if (index < 0 || index >= count()) index = -1;
  m_syncing = true;
  for (int i = 0; i < count(); ++i) m_segments[static_cast<std::size_t>(i)]->setChecked(i == index);
  m_syncing = false;

  const bool changed = index != m_selected;
  m_selected = index;
  const SegmentedLayout layout = segmentedLayout(size(), count());
  if (index < 0) {
    m_animation.stop();
    m_thumb.reset();
  } else if (animated && changed) {
    const QRectF target = layout.segments[static_cast<std::size_t>(index)];
    m_thumbAppearing = !m_thumb.has_value();
    m_animation.stop();
    m_animation.setStartValue(m_thumb.value_or(target));
    m_animation.setEndValue(target);
    m_animation.start();
  } else if (m_animation.state() != QAbstractAnimation::Running) {
    m_thumb = layout.segments[static_cast<std::size_t>(index)];
  }
  update();
}

void SettingsSegmentedControl::placeSegments() {
  const SegmentedLayout layout = segmentedLayout(size(), count());
  for (int i = 0; i < count(); ++i) {
    const QRectF area = layout.segments[static_cast<std::size_t>(i)];
    const int left = qRound(area.left());
    m_segments[static_cast<std::size_t>(i)]->setGeometry(
        left, qRound(area.top()), qRound(area.right()) - left,
        qRound(area.bottom()) - qRound(area.top()));
  }
  if (m_selected < 0) return;
  const QRectF target = layout.segments[static_cast<std::size_t>(m_selected)];
  if (m_animation.state() == QAbstractAnimation::Running) {
    m_animation.setEndValue(target);
  } else {
    m_thumb = target;
  }
}

QSize SettingsSegmentedControl::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  int width = static_cast<int>(2 * kSegmentedInset + (count() - 1) * kSegmentedSeparatorWidth);
  int widest = 0;
  for (const QAbstractButton* button : m_segments) {
    widest = std::max(widest, metrics.horizontalAdvance(button->text()) + kSegmentPadding);
  }
  width += widest * count();
  return {width, static_cast<int>(kSegmentedHeight)};
}

QSize SettingsSegmentedControl::minimumSizeHint() const {
  return {static_cast<int>(2 * kSegmentedInset) + count() * 2 * kSegmentPadding,
          static_cast<int>(kSegmentedHeight)};
}

void SettingsSegmentedControl::paintEvent(QPaintEvent*) {
  const bool dark = isDark();
  const SegmentedControlColors colors = segmentedControlColors(dark);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  fillWithInnerBorder(painter, QRectF(rect()), kSegmentedTrackRadius, colors.trackFill,
                      colors.trackBorder, kSegmentedBorderWidth);

  if (m_thumb) {
    painter.save();
    if (m_thumbAppearing && m_animation.state() == QAbstractAnimation::Running) {
      painter.setOpacity(m_animation.easingCurve().valueForProgress(
          static_cast<qreal>(m_animation.currentTime()) / m_animation.duration()));
    }
    paintShadow(painter, *m_thumb, kSegmentedThumbRadius, colors.shadow);
    fillWithInnerBorder(painter, *m_thumb, kSegmentedThumbRadius, colors.thumbFill,
                        colors.thumbBorder, kSegmentedBorderWidth);
    painter.restore();
  }

  const SegmentedLayout layout = segmentedLayout(size(), count());
  QColor separator = palette().color(QPalette::WindowText);
  for (int i = 0; i + 1 < count(); ++i) {
    const qreal opacity = separatorOpacity(i);
    if (opacity <= 0) continue;
    separator.setAlphaF(static_cast<float>(opacity));
    painter.fillRect(layout.separators[static_cast<std::size_t>(i)], separator);
  }
}

void SettingsSegmentedControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSegments();
}

void SettingsSegmentedControl::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

}  // namespace zorvan::settings
