#include "app/desktop/WidgetSavePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <memory>

namespace zorvan::desktop {

WidgetSavePanel::~WidgetSavePanel() {
  // Closing without answering: a destroyed panel never runs its completion.
  if (m_dialog) {
    m_dialog->disconnect();
    delete m_dialog.data();
  }
}

void WidgetSavePanel::begin(const QString& proposedName, const shell::ContentType& type,
                            Completion done) {
  // One panel at a time: a second export replaces a panel the user left open, unanswered.
  if (m_dialog) {
    m_dialog->disconnect();
    m_dialog->deleteLater();
  }
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();

  auto* dialog =
      new QFileDialog(nullptr, QString(), QDir(folder).filePath(proposedName), type.nameFilter());
  dialog->setObjectName(QStringLiteral("save-panel"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // A name typed without an extension gets the type's; one typed with its own keeps it.
  dialog->setDefaultSuffix(type.defaultSuffix());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto completion = std::make_shared<Completion>(std::move(done));
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion](int result) {
    if (!*completion) return;
    std::optional<std::filesystem::path> file;
    const QStringList chosen = dialog->selectedFiles();
    if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.front().isEmpty()) {
      file = std::filesystem::path(QFile::encodeName(chosen.front()).toStdString());
    }
    Completion run = std::move(*completion);
    *completion = nullptr;
    run(std::move(file));
  });
  m_dialog = dialog;
  dialog->open();
}

}  // namespace zorvan::desktop
