#pragma once

// A small switch: a checkable button drawn as a track with a sliding knob (accent track when on),
// its text beside it in one line. The text is its accessible name; the checked state is its
// state, so assistive technology toggles it like a check box. Nothing animates.

#include <QAbstractButton>

namespace zorvan::panel {

class SwitchButton final : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kTrackWidth = 26;
  static constexpr int kTrackHeight = 15;
  static constexpr int kSpacing = 6;

  explicit SwitchButton(const QString& text, QWidget* parent = nullptr);

  void setLabel(const QString& text);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The mini progress indicator: a 14 px ring of fading spokes that turns only while it is visible.
class MiniSpinner final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 14;

  explicit MiniSpinner(QWidget* parent = nullptr);
  bool turning() const { return m_timer != 0; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int m_timer = 0;
  int m_step = 0;
};

}  // namespace zorvan::panel
