#pragma once

// One segment of the timeline's period picker: a checkable push button whose checked segment is
// filled with the accent and written in white, so the chosen period reads at a glance in both
// appearances (the style's own pressed shade is too close to the plain one on a dark palette).
// Its text is its accessible name; the checked state is its state.

#include <QPushButton>

namespace zorvan::panel {

class PeriodSegmentButton final : public QPushButton {
  Q_OBJECT

 public:
  explicit PeriodSegmentButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace zorvan::panel
