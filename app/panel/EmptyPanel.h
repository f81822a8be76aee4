#pragma once

// The placeholder a list shows instead of rows: a symbol (28 px, light, tertiary), the title
// (body bold, secondary) and, when given, a note (sub font, secondary) that wraps onto as many
// lines as it needs and is never cut; all centred, spacing 9, padded 20 left and right and 42
// above and below. Texts are plain text, already translated by the caller.
//
// It reports its height for a width (heightForWidth), so a layout gives a long note its full
// height.

#include <QWidget>

#include "app/panel/logic/EmptyPanelContent.h"

namespace zorvan::panel {

class StyledLabel;

class EmptyPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSpacing = 9;
  static constexpr int kPaddingX = 20;
  static constexpr int kPaddingY = 42;
  static constexpr qreal kSymbolSize = 28;

  explicit EmptyPanel(const EmptyPanelContent& content, QWidget* parent = nullptr);

  void setContent(const EmptyPanelContent& content);
  const EmptyPanelContent& content() const { return m_content; }

 private:
  EmptyPanelContent m_content;
  QWidget* m_symbol;
  StyledLabel* m_title;
  StyledLabel* m_note;
};

}  // namespace zorvan::panel
