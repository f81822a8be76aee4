// The question asked before an export replaces an existing file that the save dialog never
// showed the user by its full name (the dialog confirmed "report"; the export would write
// "report.json"): a non-modal warning box in the wording of the usual save-dialog question. Its
// window title and text are "“report.json” already exists. Do you want to replace it?", its
// informative text names the folder, and it has two buttons: "Replace" and "Cancel", which is
// the default and also answers Escape and the closing of the box. The texts are English and
// Japanese; any other language shows the English ones. Names are plain text, never markup.
//
// answered() is emitted once, when the box is dismissed either way; the box then deletes itself.
// A box deleted before that never emits it. retranslate() redraws every text in another language
// while it is shown. Main thread only.
#pragma once

#include <QMessageBox>
#include <QPushButton>

#include "contracts/AppLanguage.h"

namespace zorvan::desktop {

class ReplaceQuestion final : public QMessageBox {
  Q_OBJECT

 public:
  // `file`: the absolute path of the existing file.
  ReplaceQuestion(const QString& file, contracts::AppLanguage language);

  QPushButton* replaceButton() const { return m_replace; }
  QPushButton* cancelButton() const { return m_cancel; }
  void retranslate(contracts::AppLanguage language);

 signals:
  void answered(bool replace);

 private:
  QString m_fileName;
  QString m_folderName;
  QPushButton* m_replace;
  QPushButton* m_cancel;
};

}  // namespace zorvan::desktop
