#include "app/desktop/SaveFileDialog.h"

#include <QFileDialog>
#include <memory>

namespace zorvan::desktop {

QtSaveFileDialog::~QtSaveFileDialog() {
  if (m_dialog) {
    m_dialog->disconnect();
    delete m_dialog.data();
  }
}

void QtSaveFileDialog::open(const QString& initialPath, const shell::ContentType& type,
                            Answer answer) {
  if (m_dialog) {
    m_dialog->disconnect();
    m_dialog->deleteLater();
  }
  auto* dialog = new QFileDialog(nullptr, QString(), initialPath, type.nameFilter());
  dialog->setObjectName(QStringLiteral("save-panel"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // No default suffix: Qt adds it to a native dialog's answer only after that dialog has asked
  // about the name as typed, so "report" would come back as a "report.json" nobody confirmed.
  // The panel adds the type's extension itself and knows when it did.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto pending = std::make_shared<Answer>(std::move(answer));
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, pending](int result) {
    if (!*pending) return;
    std::optional<QString> confirmed;
    const QStringList chosen = dialog->selectedFiles();
    if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.front().isEmpty()) {
      confirmed = chosen.front();
    }
    Answer run = std::move(*pending);
    *pending = nullptr;
    run(std::move(confirmed));
  });
  m_dialog = dialog;
  dialog->open();
}

}  // namespace zorvan::desktop
