#pragma once

// Walks a widget tree for what assistive technology would miss: visible controls without an
// accessible name, checkable buttons that nobody follows through toggled() (assistive technology
// toggles them without a click), and tooltips whose text a screen reader does not get as plain
// text.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaMethod>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

namespace zorvan::panel::testing {

inline QString describe(const QWidget* widget) {
  return QString::fromUtf8(widget->metaObject()->className()) + QStringLiteral(" \"") +
         widget->objectName() + u'"';
}

// A control is what the user operates: buttons, fields, boxes, sliders, lists, and any other
// widget that takes keyboard focus.
inline bool isControl(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
         qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
         qobject_cast<const QAbstractSlider*>(widget) ||
         qobject_cast<const QAbstractItemView*>(widget) ||
         (widget->focusPolicy() & Qt::TabFocus) != 0;
}

inline QString accessibleNameOf(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// Visible controls under `root` (itself included) without an accessible name.
inline QStringList unnamedControls(QWidget* root) {
  QStringList found;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* widget : widgets) {
    if (!widget->isVisible() || !isControl(widget)) continue;
    if (accessibleNameOf(widget).trimmed().isEmpty()) found.append(describe(widget));
  }
  return found;
}

// Whether anything is connected to `button`'s toggled(). isSignalConnected() is protected: a
// derived class may name it, and the member pointer so taken applies to any QObject, without
// pretending that `button` is a ToggledPeek.
struct ToggledPeek : QAbstractButton {
  static bool followed(const QAbstractButton* button) {
    constexpr auto isSignalConnected = &ToggledPeek::isSignalConnected;
    return (button->*isSignalConnected)(QMetaMethod::fromSignal(&QAbstractButton::toggled));
  }
};

// Visible checkable buttons under `root` with nothing connected to toggled().
inline QStringList checkablesWithoutToggled(QWidget* root) {
  QStringList found;
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    if (button->isVisible() && button->isCheckable() && !ToggledPeek::followed(button)) {
      found.append(describe(button));
    }
  }
  return found;
}

// The text a rich-text tooltip shows.
inline QString shownToolTip(const QString& rich) {
  QTextDocument document;
  document.setHtml(rich);
  return document.toPlainText();
}

// Widgets under `root` (itself included) with a tooltip whose accessible description, as a
// screen reader receives it, is not the tooltip's shown text (a tooltip's markup, "<p>...</p>",
// is not); each with what the screen reader got. Runs of white space compare as one space: a
// tooltip shows line breaks and narrow spaces as spaces.
inline QStringList toolTipsWithoutPlainDescription(QWidget* root) {
  QStringList found;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* widget : widgets) {
    if (widget->toolTip().isEmpty()) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    const QString description =
        accessible != nullptr ? accessible->text(QAccessible::Description) : QString();
    if (description.simplified() != shownToolTip(widget->toolTip()).simplified()) {
      found.append(describe(widget) + QStringLiteral(": ") + description);
    }
  }
  return found;
}

}  // namespace zorvan::panel::testing
