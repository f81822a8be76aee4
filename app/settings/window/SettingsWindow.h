#pragma once

// The settings window's top-level widget and the rules for its frame.
//
// SettingsWindow is an ordinary window: titled, closable, minimisable and resizable, with the
// decorations drawn by the window manager (server-side), so the whole widget is client area and
// the titlebar covers none of it. Closing hides the window and never destroys it; closed() is
// emitted for every close that was accepted, while the close is still in progress (the window
// only becomes hidden after it), so listeners that look at the window defer their work.
// frameChanged() is emitted after every move or resize.
//
// The frame is kept in the preferences under a key as the text form (base64) of
// QWidget::saveGeometry(); restoreSettingsFrame() gives the window that frame when the stored
// text restores, and otherwise centres the window on its screen at its current size.
//
// The window manager's titlebar lies outside the client area, so there is no titlebar style to
// adjust from here: Qt 6.4 offers no transparent or unified titlebar.
//
// Main thread only.

#include <QSize>
#include <QString>
#include <QWidget>

#include "app/shell/preferences/Preferences.h"

namespace zorvan::settings {

// The smallest client area of the settings window.
inline constexpr QSize kSettingsMinimumSize{800, 540};

class SettingsWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsWindow(QWidget* parent = nullptr);

 signals:
  void closed();
  void frameChanged();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// Makes kSettingsMinimumSize the window's minimum and grows a smaller window to it, keeping its
// top-left corner; a window at least that large keeps its frame.
void enforceSettingsMinimumSize(QWidget& window);

// Restores the frame stored under `key`; when nothing restorable is stored (absent, not a text,
// not a saved geometry) centres the window on its screen instead. Whether a frame was restored.
bool restoreSettingsFrame(QWidget& window, const shell::Preferences& preferences,
                          const QString& key);
// Stores the window's frame under `key`.
void saveSettingsFrame(const QWidget& window, shell::Preferences& preferences, const QString& key);

}  // namespace zorvan::settings
