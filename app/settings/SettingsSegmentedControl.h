#pragma once

// The settings segmented control: one segment per option on a rounded track, the selected one
// under a single thumb that slides when the selection changes.
//
// Segments are focusable checkable buttons whose text and accessible name are the option labels;
// exactly the selected segment is checked (none when the bound value is none of the options).
// Checking a segment (click, keyboard or assistive technology toggling it) writes its option
// through the binding once and slides the thumb to it over kSegmentedThumbMoveMs with an
// ease-in-out curve; the thumb fades in when nothing was selected before. Clicking the selected
// segment writes nothing and leaves it checked. refresh() follows a value changed elsewhere,
// without animation; called while the control writes (the owner following the value's change
// signal) it leaves the slide to the control.
//
// Colours follow the palette: dark when its window colour is dark, re-read on every palette
// change. Geometry and colours are SegmentedControlStyle's. The control is kSegmentedHeight high
// and takes all the width it is offered.
//
// Main thread only; the binding's targets must outlive the control.

#include <QAbstractButton>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/settings/logic/Binding.h"
#include "app/settings/logic/SegmentedControlStyle.h"

namespace zorvan::settings {

class SettingsSegmentedControl final : public QWidget {
  Q_OBJECT

 public:
  // `selection` binds the position of the chosen option (see optionIndexBinding()).
  SettingsSegmentedControl(const QStringList& labels, Binding<int> selection,
                           QWidget* parent = nullptr);

  void refresh();

  int count() const { return static_cast<int>(m_segments.size()); }
  QAbstractButton* segment(int index) const;
  // The selected position as shown, -1 for none.
  int selectedIndex() const { return m_selected; }
  bool isDark() const;
  // The opacity the separator after segment `index` is drawn with.
  qreal separatorOpacity(int index) const;
  // Where the thumb is drawn now; nothing while no segment is selected.
  std::optional<QRectF> thumbRect() const;
  const QVariantAnimation& thumbAnimation() const { return m_animation; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void segmentToggled(int index, bool checked);
  void showSelection(int index, bool animated);
  void placeSegments();

  Binding<int> m_selection;
  std::vector<QAbstractButton*> m_segments;
  int m_selected = -1;
  std::optional<QRectF> m_thumb;
  bool m_thumbAppearing = false;
  bool m_syncing = false;
  bool m_writing = false;
  QVariantAnimation m_animation;
};

// The control over typed options: `optionLabel` gives each option's segment text.
template <typename T, typename LabelFunction>
SettingsSegmentedControl* makeSettingsSegmentedControl(Binding<T> selection, std::vector<T> options,
                                                       LabelFunction optionLabel,
                                                       QWidget* parent = nullptr) {
  QStringList labels;
  for (const T& option : options) labels.append(optionLabel(option));
  return new SettingsSegmentedControl(
      labels, optionIndexBinding(std::move(selection), std::move(options)), parent);
}

}  // namespace zorvan::settings
