#pragma once

// A menu-style picker over a list of options: a label and a pop-up list, writing the chosen option
// through a binding.
//
// The pop-up shows one item per option, in order, with the option's label (plain text). Choosing
// an item, by pointer, keyboard or assistive technology, writes that option through the binding
// once, unless it is the bound value already, and then shows the bound value again. refresh()
// shows the bound value (call it when the value changed elsewhere); a bound value that is none of
// the options shows no item. The pop-up's accessible name is the label. The closed pop-up ignores
// the wheel (the page around it scrolls); a choice is made from the open list or with the keys
// while it has the focus. Nothing else is added: no fixed width, no styling.
//
// Main thread only; the binding's targets must outlive the picker.

#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "app/settings/logic/Binding.h"

namespace zorvan::settings {

class SettingsMenuPicker final : public QWidget {
  Q_OBJECT

 public:
  // `selection` binds the position of the chosen option (see optionIndexBinding()).
  SettingsMenuPicker(const QString& label, const QStringList& optionLabels, Binding<int> selection,
                     QWidget* parent = nullptr);

  QLabel* label() const { return m_label; }
  QComboBox* popUp() const { return m_popUp; }
  void refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void chosen(int index);

  Binding<int> m_selection;
  QLabel* m_label;
  QComboBox* m_popUp;
  bool m_refreshing = false;
};

// The picker over typed options: `optionLabel` gives each option's text.
template <typename T, typename LabelFunction>
SettingsMenuPicker* makeSettingsMenuPicker(Binding<T> selection, std::vector<T> options,
                                           const QString& label, LabelFunction optionLabel,
                                           QWidget* parent = nullptr) {
  QStringList labels;
  for (const T& option : options) labels.append(optionLabel(option));
  return new SettingsMenuPicker(
      label, labels, optionIndexBinding(std::move(selection), std::move(options)), parent);
}

}  // namespace zorvan::settings
