#include "app/desktop/WidgetSavePanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>

#include "app/desktop/ReplaceQuestion.h"

namespace zorvan::desktop {
namespace {

std::filesystem::path localPath(const QString& file) {
  return std::filesystem::path(QFile::encodeName(file).toStdString());
}

// Qt's own rule for a default suffix: any dot in the name counts as an extension, and a folder's
// path is left as it is (writing to it fails and says so).
QString withSuffix(const QString& path, const QString& suffix) {
  const QFileInfo info(path);
  if (suffix.isEmpty() || info.fileName().contains(u'.') || info.isDir()) return path;
  return path + u'.' + suffix;
}

// Whatever the write's rename would replace counts, a dangling link too; a path that cannot be
// looked at counts as well, since only a certain absence makes asking unnecessary.
bool occupied(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::symlink_status(file, error).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

WidgetSavePanel::WidgetSavePanel(const shell::LocalizationManager& localization)
    : WidgetSavePanel(localization, std::make_unique<QtSaveFileDialog>()) {}

WidgetSavePanel::WidgetSavePanel(const shell::LocalizationManager& localization,
                                 std::unique_ptr<SaveFileDialog> dialog)
    : m_localization(localization), m_dialog(std::move(dialog)) {}

WidgetSavePanel::~WidgetSavePanel() {
  // Closing without answering: a destroyed panel never runs its completion. The dialog goes
  // with m_dialog.
  if (m_question) {
    m_question->disconnect();
    delete m_question.data();
  }
}

void WidgetSavePanel::closeQuestion() {
  if (!m_question) return;
  m_question->disconnect();
  m_question->hide();
  // Later: this may run inside the question's own answer.
  m_question->deleteLater();
  m_question = nullptr;
}

void WidgetSavePanel::begin(const QString& proposedName, const shell::ContentType& type,
                            Completion done) {
  // A second export replaces a panel the user left open, unanswered.
  closeQuestion();
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  m_dialog->open(
      QDir(folder).filePath(proposedName), type,
      [this, suffix = type.defaultSuffix(), done = std::move(done)](
          std::optional<QString> path) mutable { confirmed(path, suffix, std::move(done)); });
}

void WidgetSavePanel::confirmed(const std::optional<QString>& path, const QString& suffix,
                                Completion done) {
  if (!path || path->isEmpty()) {
    done(std::nullopt);
    return;
  }
  const QString file = withSuffix(*path, suffix);
  if (file == *path || !occupied(localPath(file))) {
    done(localPath(file));
    return;
  }
  auto* question = new ReplaceQuestion(file, m_localization.language());
  QObject::connect(&m_localization, &shell::LocalizationManager::languageChanged, question,
                   &ReplaceQuestion::retranslate);
  QObject::connect(question, &ReplaceQuestion::answered, question,
                   [file, done = std::move(done)](bool replace) {
                     done(replace ? std::optional(localPath(file)) : std::nullopt);
                   });
  m_question = question;
  question->open();
}

}  // namespace zorvan::desktop
