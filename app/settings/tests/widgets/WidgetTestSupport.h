#pragma once

// What the settings widget tests share: the accessibility walk and the screenshots.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include "app/settings/tests/SettingsTestSupport.h"

namespace zorvan::settings::testing {

inline bool isControl(const QWidget& widget) {
  return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
         qobject_cast<const QLineEdit*>(&widget) ||
         qobject_cast<const QAbstractSpinBox*>(&widget) ||
         qobject_cast<const QAbstractSlider*>(&widget) || widget.focusPolicy() & Qt::TabFocus;
}

// The visible controls under `root` that assistive technology reaches without a name.
inline QStringList unnamedControls(QWidget& root) {
  QStringList unnamed;
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    if (!widget->isVisible() || !isControl(*widget)) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty()) {
      unnamed.append(QString::fromLatin1(widget->metaObject()->className()) + " " +
                     widget->objectName());
    }
  }
  return unnamed;
}

// Renders `widget` at twice its size into the artifacts folder as `name`.
inline bool saveScreenshot(QWidget& widget, const QString& name) {
  QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  widget.render(&image);
  return image.save(artifactPath(name));
}

}  // namespace zorvan::settings::testing
