// The save panel of the desktop: a non-modal QFileDialog for one new file, proposing a name in the
// user's documents folder and offering one content type (SavePanel.h states the contract). A name
// typed without an extension gets the type's default one ("report" is saved as "report.json"); a
// name with an extension of its own keeps it. A panel still open when this object goes is closed
// without an answer. Main thread only.
#pragma once

#include <QPointer>

#include "app/shell/viewmodel/SavePanel.h"

class QFileDialog;

namespace zorvan::desktop {

class WidgetSavePanel final : public shell::SavePanel {
 public:
  WidgetSavePanel() = default;
  ~WidgetSavePanel() override;
  WidgetSavePanel(const WidgetSavePanel&) = delete;
  WidgetSavePanel& operator=(const WidgetSavePanel&) = delete;

  void begin(const QString& proposedName, const shell::ContentType& type, Completion done) override;

 private:
  QPointer<QFileDialog> m_dialog;
};

}  // namespace zorvan::desktop
