#pragma once

// A metric tile of the overview: the number (bold, rounded) over its label (shrinking down to 0.7
// before it is cut) on a glass card, with the accent surface while hovered. The whole card is the
// button; its object name, accessible name (label and number) and tooltip come from the tile.
// setTile() shows new values in place; onHover hears the pointer enter (true) and leave (false).

#include <QAbstractButton>
#include <functional>

#include "app/panel/logic/OverviewPresentation.h"

namespace zorvan::panel {

class OverviewTileButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit OverviewTileButton(const MetricTile& tile, QWidget* parent = nullptr);

  const MetricTile& tile() const { return m_tile; }
  void setTile(const MetricTile& tile);
  void setHovered(bool hovered);

  std::function<void(bool inside)> onHover;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  MetricTile m_tile;
  bool m_hovered = false;
};

}  // namespace zorvan::panel
