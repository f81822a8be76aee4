/*
 * Builds a warning box asking whether to replace an existing file, filling the file's and folder's
 * names into one of two built-in wordings. The constructor sets up the buttons, their roles and
 * object names. retranslate() sets every text and can be called again later. Every way of
 * dismissing the box goes through finished, which reports whether Replace was clicked.
 */
#include "app/desktop/ReplaceQuestion.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <array>
#include <string_view>

#include "app/settings/logic/PlainText.h"
#include "app/shell/text/Placeholders.h"
#include "app/shell/text/QtText.h"
#include "contracts/AuditStrings.h"

namespace zorvan::desktop {
namespace {

using contracts::AppLanguage;

struct Wording {
  AppLanguage::Value language;
  std::string_view question;  // "%@": the file's name
  std::string_view detail;    // "%@": the folder's name
  std::string_view replace;
};

// The first row is the fallback.
constexpr std::array<Wording, 2> kWordings{{
    {AppLanguage::english, "“%@” already exists. Do you want to replace it?",
     "A file or folder with the same name already exists in the folder %@. Replacing it will "
     "overwrite its current contents.",
     "Replace"},
    {AppLanguage::japanese, "“%@”はすでに存在します。置き換えますか?",
     "同じ名前のファイルまたはフォルダがフォルダ“%@”にすでに存在します。"
     "置き換えると、現在の内容は上書きされます。",
     "置き換える"},
}};

// Linear search over the table; a language without a row gets the first row, so every language
// yields a wording.
const Wording& wordingFor(AppLanguage language) {
  for (const Wording& wording : kWordings) {
    if (wording.language == language.value()) return wording;
  }
  return kWordings.front();
}

}  // namespace

ReplaceQuestion::ReplaceQuestion(const QString& file, contracts::AppLanguage language)
    : QMessageBox(nullptr) {
  const QFileInfo info(file);
  m_fileName = info.fileName();
  // For a file such as /report.json the directory name is empty, so the absolute path is used
  // instead.
  m_folderName = info.absoluteDir().dirName();
  // The root folder has no name of its own.
  if (m_folderName.isEmpty()) m_folderName = info.absolutePath();
  setObjectName(QStringLiteral("save-replace-question"));
  setAttribute(Qt::WA_DeleteOnClose);
  setIcon(QMessageBox::Warning);
  setTextFormat(Qt::PlainText);
  // Both buttons start with empty text; retranslate() fills them from the wording table.
  m_cancel = addButton(QString(), QMessageBox::RejectRole);
  m_cancel->setObjectName(QStringLiteral("save-replace-cancel"));
  m_replace = addButton(QString(), QMessageBox::DestructiveRole);
  m_replace->setObjectName(QStringLiteral("save-replace-confirm"));
  setEscapeButton(m_cancel);
  setDefaultButton(m_cancel);
  // Escape and closing the window both count as the escape button, m_cancel, so only a click on
  // Replace answers true.
  connect(this, &QDialog::finished, this, [this] { emit answered(clickedButton() == m_replace); });
  retranslate(language);
}

void ReplaceQuestion::retranslate(contracts::AppLanguage language) {
  const Wording& wording = wordingFor(language);
  const QString question =
      shell::fillPlaceholders(shell::toQString(wording.question), {m_fileName});
  setWindowTitle(question);
  setText(question);
  setInformativeText(shell::fillPlaceholders(shell::toQString(wording.detail), {m_folderName}));
  // setTextFormat() reaches only the main text, and a folder's name is never markup.
  for (QLabel* label : findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    label->setTextFormat(Qt::PlainText);
  }
  // The application's own Cancel, in the language of the rest of the box.
  const QString cancel =
      shell::toQString(contracts::AuditStrings::text("cancel", AppLanguage(wording.language)));
  // The visible text is stripped of its mnemonic by withoutMnemonic, while the accessible name
  // keeps the full text.
  for (auto [button, text] :
       {std::pair{m_replace, shell::toQString(wording.replace)}, std::pair{m_cancel, cancel}}) {
    button->setText(settings::withoutMnemonic(text));
    button->setAccessibleName(text);
  }
}

}  // namespace zorvan::desktop
