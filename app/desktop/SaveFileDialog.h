// The dialog in which the user names the file an export is saved to, as WidgetSavePanel drives
// it. The seam lies between the panel and the desktop's file dialog, which is native where the
// platform theme supplies one (GTK, the desktop portal) and cannot run in tests; a test plays
// what such a dialog answers instead.
//
// open() shows the dialog for one new file without blocking and returns at once: it starts at
// `initialPath` (a folder and a proposed name) and offers the one `type`. A dialog still open
// from an earlier open() is closed first, and that one never answers. `answer` runs once, later,
// on the main thread from the event loop (never inside open()), with the path that the dialog
// confirmed, exactly as it confirmed it (the dialog adds no extension of its own, so that an
// existing file it asked about is the file of that path), or with none when the user cancelled.
// Destroying the object closes an open dialog without answering. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "app/shell/viewmodel/SavePanel.h"

class QFileDialog;

namespace zorvan::desktop {

class SaveFileDialog {
 public:
  using Answer = std::function<void(std::optional<QString> confirmed)>;

  virtual ~SaveFileDialog() = default;

  virtual void open(const QString& initialPath, const shell::ContentType& type, Answer answer) = 0;
};

// The production dialog: a non-modal QFileDialog for one new file, with the type as its only
// name filter and no default suffix.
class QtSaveFileDialog final : public SaveFileDialog {
 public:
  QtSaveFileDialog() = default;
  ~QtSaveFileDialog() override;
  QtSaveFileDialog(const QtSaveFileDialog&) = delete;
  QtSaveFileDialog& operator=(const QtSaveFileDialog&) = delete;

  void open(const QString& initialPath, const shell::ContentType& type, Answer answer) override;

 private:
  QPointer<QFileDialog> m_dialog;
};

}  // namespace zorvan::desktop
