#include "app/settings/SettingsMenuPicker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>

namespace zorvan::settings {

SettingsMenuPicker::SettingsMenuPicker(const QString& label, const QStringList& optionLabels,
                                       Binding<int> selection, QWidget* parent)
    : QWidget(parent),
      m_selection(std::move(selection)),
      m_label(new QLabel(label, this)),
      m_popUp(new QComboBox(this)) {
  m_label->setTextFormat(Qt::PlainText);
  m_label->setBuddy(m_popUp);
  m_popUp->addItems(optionLabels);
  m_popUp->setAccessibleName(label);
  // The wheel scrolls the page under the closed pop-up instead of choosing; a wheel does not
  // give it the focus either.
  m_popUp->setFocusPolicy(Qt::StrongFocus);
  m_popUp->installEventFilter(this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_label);
  layout->addStretch(1);
  layout->addWidget(m_popUp);
  refresh();
  // currentIndexChanged rather than activated: assistive technology changes the index without
  // activating an item.
  connect(m_popUp, &QComboBox::currentIndexChanged, this, &SettingsMenuPicker::chosen);
}

bool SettingsMenuPicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_popUp && event->type() == QEvent::Wheel) {
    // Ignored, it goes on to the scrolling page around the picker.
    event->ignore();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void SettingsMenuPicker::refresh() {
  m_refreshing = true;
  m_popUp->setCurrentIndex(m_selection.get ? m_selection.get() : -1);
  m_refreshing = false;
}

void SettingsMenuPicker::chosen(int index) {
  if (m_refreshing || index < 0) return;
  if (m_selection.get && m_selection.get() == index) return;
  if (!m_selection.set) return;
  // The write may rebuild the window's content (a language change) and with it delete this picker.
  const QPointer<SettingsMenuPicker> self(this);
  m_selection.set(index);
  if (self) refresh();
}

}  // namespace zorvan::settings
