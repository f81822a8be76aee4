#pragma once

// The shareable summary card: 510 wide, as high as its content, white on a fixed green gradient.
// From top to bottom (padding 32, spacing 20): the header ("shield", "Zorvan", the website's
// host; headline style), the headline (32 px semibold), the score row (title-2 style), the gauge
// of twenty capsules (9 high, spacing 4; lit ones opaque, the others at 0.18), the footer (the
// period and the number of changes) and the closing remark (callout style). It is never shown in
// the panel; summaryImage() renders it. Texts are plain text.

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include "app/panel/logic/SummaryCardModel.h"

class QClipboard;

namespace zorvan::panel {

class SummaryCard final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPadding = 32;
  static constexpr int kSpacing = 20;
  static constexpr qreal kHeadlineSize = 32;
  static constexpr int kCapsuleHeight = 9;
  static constexpr int kCapsuleSpacing = 4;

  SummaryCard(const SummaryCardValues& values, const SummaryCardTexts& texts,
              QWidget* parent = nullptr);

  const SummaryCardValues& values() const { return m_values; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SummaryCardValues m_values;
};

// The card rendered at `devicePixelRatio` (2: 1020 pixels wide); a null image when it cannot be.
QImage summaryImage(const SummaryCardValues& values, const SummaryCardTexts& texts,
                    qreal devicePixelRatio = 2);
// The image as PNG; empty for a null image or when encoding fails.
QByteArray pngData(const QImage& image);
// Replaces what the clipboard holds with `png` as the one format "image/png".
void copyPng(QClipboard& clipboard, const QByteArray& png);

}  // namespace zorvan::panel
