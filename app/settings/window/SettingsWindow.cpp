#include "app/settings/window/SettingsWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace zorvan::settings {

SettingsWindow::SettingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit closed();
}

void SettingsWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  emit frameChanged();
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit frameChanged();
}

void enforceSettingsMinimumSize(QWidget& window) {
  window.setMinimumSize(kSettingsMinimumSize);
  const QSize size = window.size();
  if (size.width() >= kSettingsMinimumSize.width() &&
      size.height() >= kSettingsMinimumSize.height()) {
    return;
  }
  // resize() keeps the position, which is the frame's top-left corner.
  window.resize(std::max(size.width(), kSettingsMinimumSize.width()),
                std::max(size.height(), kSettingsMinimumSize.height()));
  window.update();
}

bool restoreSettingsFrame(QWidget& window, const shell::Preferences& preferences,
                          const QString& key) {
  const std::optional<QString> stored = preferences.text(key);
  if (stored && window.restoreGeometry(QByteArray::fromBase64(stored->toLatin1()))) return true;
  const QScreen* screen =
      window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           screen->availableGeometry()));
  }
  return false;
}

void saveSettingsFrame(const QWidget& window, shell::Preferences& preferences, const QString& key) {
  preferences.setText(key, QString::fromLatin1(window.saveGeometry().toBase64()));
}

}  // namespace zorvan::settings
