#pragma once

// A comparison chip of the privacy list: a capsule with the mode's word (or symbol), its count in
// monospaced digits and, while selected, a small "xmark". Selected is the checked state; a click
// toggles it. Tint orange for "conflicts", the accent for "compare"; filled with the tint when
// selected, else with the tint at 0.09 and the text in the tint ("conflicts") or the secondary
// colour ("compare"). The accessible name is the mode's text, a space and the plain count; the
// tooltip the mode's text.

#include <QAbstractButton>

#include "app/panel/logic/InspectionList.h"
#include "app/panel/logic/PanelText.h"

namespace zorvan::panel {

class ComparisonChipButton final : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kPaddingX = 7;
  static constexpr int kPaddingY = 4;
  static constexpr int kSpacing = 4;

  ComparisonChipButton(bool symbols, QWidget* parent = nullptr);

  // Shows the chip; the checked state is set without a toggled() signal.
  void setChip(const ComparisonChip& chip, const PanelText& text, const QString& count);
  const QString& mode() const { return m_mode; }
  bool symbols() const { return m_symbols; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor tint() const;

  bool m_symbols;
  QString m_mode;
  QString m_word;
  QString m_count;
};

}  // namespace zorvan::panel
