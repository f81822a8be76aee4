// The save panel of the desktop (SavePanel.h states the contract): a save dialog for one new file
// (SaveFileDialog), proposing a name in the user's documents folder and offering one content
// type. A name the dialog confirms without an extension gets the type's default one ("report" is
// saved as "report.json"); a name with an extension of its own keeps it.
//
// No answer names an existing file that the dialog did not confirm by that full name: when the
// added extension names a file (or folder, or link) that exists, the panel asks first
// (ReplaceQuestion, in the current language of `localization`), and answers with the file on
// Replace and with none on Cancel.
//
// One panel at a time: begin() closes a dialog or question still open from an earlier begin(),
// whose completion then never runs. A panel destroyed while its dialog or question is open closes
// them without answering. Main thread only; `localization` must outlive the panel.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "app/desktop/SaveFileDialog.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/viewmodel/SavePanel.h"

namespace zorvan::desktop {

class ReplaceQuestion;

class WidgetSavePanel final : public shell::SavePanel {
 public:
  // With the production dialog, QtSaveFileDialog.
  explicit WidgetSavePanel(const shell::LocalizationManager& localization);
  WidgetSavePanel(const shell::LocalizationManager& localization,
                  std::unique_ptr<SaveFileDialog> dialog);
  ~WidgetSavePanel() override;
  WidgetSavePanel(const WidgetSavePanel&) = delete;
  WidgetSavePanel& operator=(const WidgetSavePanel&) = delete;

  void begin(const QString& proposedName, const shell::ContentType& type, Completion done) override;

 private:
  void confirmed(const std::optional<QString>& path, const QString& suffix, Completion done);
  void closeQuestion();

  const shell::LocalizationManager& m_localization;
  std::unique_ptr<SaveFileDialog> m_dialog;
  QPointer<ReplaceQuestion> m_question;
};

}  // namespace zorvan::desktop
