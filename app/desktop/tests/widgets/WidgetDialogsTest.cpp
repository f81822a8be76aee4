// The save panel, its question before replacing a file, and the error alert as the desktop shows
// them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/desktop/ReplaceQuestion.h"
#include "app/desktop/WidgetErrorPresenter.h"
#include "app/desktop/WidgetSavePanel.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/shell/managers/AppearancePalettes.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/tests/MonitorTestSupport.h"
#include "app/shell/text/QtText.h"

namespace zorvan::desktop::testing {
namespace {

using contracts::AppLanguage;
using shell::testing::waitUntil;

using Answers = std::vector<std::optional<std::filesystem::path>>;

// The interface language the panel asks in: English until a test publishes another.
struct Language {
  shell::MemoryPreferences preferences;
  shell::LocalizationManager manager{preferences, {"en"}};
};

// The window of type T that shows, if any.
template <typename T>
T* shownWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<T*>(widget); window != nullptr && window->isVisible()) {
      return window;
    }
  }
  return nullptr;
}

QFileDialog* openSavePanel() { return shownWindow<QFileDialog>(); }

TEST(WidgetSavePanelTest, AnswersOnceWithTheChosenFileOrNoneAndNeverAfterItWent) {
  struct Case {
    const char* name;
    bool accept;
    bool expectFile;
  };
  for (const Case& c : {Case{"saved", true, true}, Case{"cancelled", false, false}}) {
    Language language;
    WidgetSavePanel panel(language.manager);
    Answers answers;
    panel.begin(QStringLiteral("Zorvan.json"), shell::ContentType::json(),
                [&](std::optional<std::filesystem::path> file) { answers.push_back(file); });
    EXPECT_TRUE(answers.empty()) << c.name;
    QPointer<QFileDialog> dialog = openSavePanel();
    ASSERT_TRUE(dialog) << c.name;
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
    // With a default suffix, Qt would add it to a native dialog's answer after that dialog had
    // asked about the name as typed: the panel could not tell a confirmed name from an added one.
    EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
    QDialog* asDialog = dialog;
    if (c.accept) {
      asDialog->accept();
    } else {
      asDialog->reject();
    }
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[0].has_value(), c.expectFile) << c.name;
    if (c.expectFile) {
      EXPECT_EQ(answers[0]->filename(), "Zorvan.json") << c.name;
    }
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); })) << c.name;
  }

  Language language;
  Answers answers;
  {
    WidgetSavePanel panel(language.manager);
    panel.begin(QStringLiteral("Zorvan.md"), shell::ContentType::markdown(),
                [&](std::optional<std::filesystem::path> file) { answers.push_back(file); });
    ASSERT_NE(openSavePanel(), nullptr);
  }
  EXPECT_EQ(openSavePanel(), nullptr);
  EXPECT_TRUE(answers.empty());
}

// What the user types into the name field, then Return: a bare name gets the type's extension, a
// name with an extension keeps it.
TEST(WidgetSavePanelTest, ABareTypedNameIsSavedWithTheTypesExtension) {
  struct Case {
    shell::ContentType type;
    const char* typed;
    const char* saved;
  };
  const std::vector<Case> cases = {
      {shell::ContentType::json(), "report", "report.json"},
      {shell::ContentType::markdown(), "report", "report.md"},
      {shell::ContentType::png(), "summary", "summary.png"},
      {shell::ContentType::json(), "report.json", "report.json"},
      {shell::ContentType::markdown(), "notes.txt", "notes.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Language language;
    WidgetSavePanel panel(language.manager);
    Answers answers;
    panel.begin(QStringLiteral("Zorvan"), c.type,
                [&](std::optional<std::filesystem::path> file) { answers.push_back(file); });
    QFileDialog* dialog = openSavePanel();
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // Typed over the proposed name, as a user does. (Emptied without the focus the field has
    // while a user types, the field would leave the dialog's folder selected as its answer.)
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QString::fromUtf8(c.typed));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(answers[0]->filename().string(), c.saved);
  }
}

// Plays the desktop's file dialog as a native one behaves: it answers, when the test says so, with
// the path it confirmed, exactly as the user typed the name.
class PlayedDialog final : public SaveFileDialog {
 public:
  void open(const QString& initialPath, const shell::ContentType&, Answer answer) override {
    openedAt.push_back(initialPath);
    m_answer = std::move(answer);
  }

  bool isOpen() const { return static_cast<bool>(m_answer); }
  void answer(std::optional<QString> confirmed) {
    Answer run = std::move(m_answer);
    m_answer = nullptr;
    run(std::move(confirmed));
  }

  std::vector<QString> openedAt;

 private:
  Answer m_answer;
};

// A panel over a played dialog, the answers its completions got, and a folder to save into.
class PlayedPanel {
 public:
  explicit PlayedPanel(const QString& folderName = QStringLiteral("Documents")) {
    auto dialog = std::make_unique<PlayedDialog>();
    m_dialog = dialog.get();
    m_panel = std::make_unique<WidgetSavePanel>(language.manager, std::move(dialog));
    EXPECT_TRUE(m_root.isValid());
    EXPECT_TRUE(QDir(m_root.path()).mkdir(folderName));
    m_folder = QDir(m_root.filePath(folderName));
  }

  Language language;
  Answers answers;

  void begin(const shell::ContentType& type = shell::ContentType::json()) {
    m_panel->begin(QStringLiteral("Zorvan.json"), type,
                   [this](std::optional<std::filesystem::path> file) { answers.push_back(file); });
  }
  // What the dialog confirmed: `name` in the folder, or nothing (cancelled).
  void confirm(const char* name) {
    ASSERT_TRUE(m_dialog->isOpen());
    m_dialog->answer(name == nullptr ? std::nullopt : std::optional(path(name)));
  }
  QString path(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)); }
  std::filesystem::path file(const char* name) const {
    return QFile::encodeName(path(name)).toStdString();
  }
  PlayedDialog& dialog() { return *m_dialog; }
  void destroy() { m_panel.reset(); }

 private:
  QTemporaryDir m_root;
  QDir m_folder;
  PlayedDialog* m_dialog;
  std::unique_ptr<WidgetSavePanel> m_panel;
};

void writeFile(const QString& path) {
  std::ofstream(QFile::encodeName(path).toStdString()) << "earlier contents";
}

ReplaceQuestion* openQuestion() { return shownWindow<ReplaceQuestion>(); }

// What the dialog confirmed, what is already in the folder, and how the question (if any) is
// answered: an added extension never leads to a file being replaced unasked.
TEST(WidgetSavePanelTest, ReplacesAFileTheDialogDidNotConfirmByItsFullNameOnlyWhenTheUserSaysSo) {
  enum class Entry { file, danglingLink };
  enum class Reply { none, replace, cancel, escape, enter };
  struct Case {
    const char* name;
    const char* confirmed;  // nullptr: the dialog was cancelled
    std::vector<std::pair<const char*, Entry>> existing;
    Reply reply;        // none: no question is expected
    const char* saved;  // nullptr: no file
  };
  const std::vector<Case> cases = {
      {"bare name, nothing by the longer name", "report", {}, Reply::none, "report.json"},
      {"bare name, the longer name taken, Replace",
       "report",
       {{"report.json", Entry::file}},
       Reply::replace,
       "report.json"},
      {"bare name, the longer name taken, Cancel",
       "report",
       {{"report.json", Entry::file}},
       Reply::cancel,
       nullptr},
      {"bare name, the longer name taken, Escape",
       "report",
       {{"report.json", Entry::file}},
       Reply::escape,
       nullptr},
      {"bare name, the longer name taken, Return takes the default",
       "report",
       {{"report.json", Entry::file}},
       Reply::enter,
       nullptr},
      {"bare name, a dangling link by the longer name",
       "report",
       {{"report.json", Entry::danglingLink}},
       Reply::cancel,
       nullptr},
      {"bare name that exists itself, the longer name free",
       "report",
       {{"report", Entry::file}},
       Reply::none,
       "report.json"},
      {"name with the type's extension, which the dialog confirmed",
       "report.json",
       {{"report.json", Entry::file}},
       Reply::none,
       "report.json"},
      {"name with another extension keeps it",
       "notes.txt",
       {{"notes.txt.json", Entry::file}},
       Reply::none,
       "notes.txt"},
      {"dialog cancelled", nullptr, {{"report.json", Entry::file}}, Reply::none, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayedPanel played;
    for (const auto& [name, entry] : c.existing) {
      if (entry == Entry::file) {
        writeFile(played.path(name));
      } else {
        std::filesystem::create_symlink("missing", played.file(name));
      }
    }
    played.begin();
    played.confirm(c.confirmed);
    QPointer<ReplaceQuestion> question = openQuestion();
    if (c.reply == Reply::none) {
      EXPECT_FALSE(question);
    } else {
      ASSERT_TRUE(question);
      EXPECT_TRUE(played.answers.empty()) << "answered while the question is open";
      switch (c.reply) {
        case Reply::replace:
          QTest::mouseClick(question->replaceButton(), Qt::LeftButton);
          break;
        case Reply::cancel:
          QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
          break;
        case Reply::escape:
          QTest::keyClick(question, Qt::Key_Escape);
          break;
        case Reply::enter:
          // Where the key goes: the button with the focus, which takes it before the default.
          QTest::keyClick(question->focusWidget() != nullptr ? question->focusWidget() : question,
                          Qt::Key_Return);
          break;
        case Reply::none:
          break;
      }
      ASSERT_TRUE(waitUntil([&] { return question.isNull(); }));
    }
    ASSERT_EQ(played.answers.size(), 1u);
    if (c.saved == nullptr) {
      EXPECT_FALSE(played.answers[0].has_value());
    } else {
      ASSERT_TRUE(played.answers[0].has_value());
      EXPECT_EQ(*played.answers[0], played.file(c.saved));
    }
  }
}

// A file's and a folder's name are shown as they are: no markup, no placeholder read in them.
TEST(WidgetSavePanelTest, AsksInTheUsualWordingOfTheCurrentLanguageWithCancelAsTheDefault) {
  PlayedPanel played(QStringLiteral("<i>R&D"));
  writeFile(played.path("<b>%@ Plan.json"));
  played.begin();
  played.confirm("<b>%@ Plan");
  QPointer<ReplaceQuestion> question = openQuestion();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->icon(), QMessageBox::Warning);
  EXPECT_EQ(question->defaultButton(), question->cancelButton());
  EXPECT_EQ(question->escapeButton(), question->cancelButton());
  for (const QLabel* label : question->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
  }

  struct Wording {
    AppLanguage language;
    const char* text;
    const char* detail;
    const char* replace;
    const char* cancel;
  };
  // The language changes while the question is open, and the question follows; one without
  // texts of its own shows the English ones.
  for (const Wording& w : {
           Wording{AppLanguage::english,
                   "“<b>%@ Plan.json” already exists. Do you want to replace it?",
                   "A file or folder with the same name already exists in the folder <i>R&D. "
                   "Replacing it will overwrite its current contents.",
                   "Replace", "Cancel"},
           Wording{AppLanguage::japanese, "“<b>%@ Plan.json”はすでに存在します。置き換えますか?",
                   "同じ名前のファイルまたはフォルダがフォルダ“<i>R&D”にすでに存在します。"
                   "置き換えると、現在の内容は上書きされます。",
                   "置き換える", "キャンセル"},
           Wording{AppLanguage::german,
                   "“<b>%@ Plan.json” already exists. Do you want to replace it?",
                   "A file or folder with the same name already exists in the folder <i>R&D. "
                   "Replacing it will overwrite its current contents.",
                   "Replace", "Cancel"},
       }) {
    SCOPED_TRACE(w.language.rawValue());
    played.language.manager.publishLanguage(w.language);
    EXPECT_EQ(question->windowTitle(), QString::fromUtf8(w.text));
    EXPECT_EQ(question->text(), QString::fromUtf8(w.text));
    EXPECT_EQ(question->informativeText(), QString::fromUtf8(w.detail));
    EXPECT_EQ(question->replaceButton()->text(), QString::fromUtf8(w.replace));
    EXPECT_EQ(question->replaceButton()->accessibleName(), QString::fromUtf8(w.replace));
    EXPECT_EQ(question->cancelButton()->text(), QString::fromUtf8(w.cancel));
    EXPECT_EQ(question->cancelButton()->accessibleName(), QString::fromUtf8(w.cancel));
  }
  QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return question.isNull(); }));
}

// The question belongs to the panel: gone with it, or with the next export, never answering.
TEST(WidgetSavePanelTest, AQuestionLeftOpenNeverAnswersOnceThePanelOrItsExportIsGone) {
  {
    PlayedPanel played;
    writeFile(played.path("report.json"));
    played.begin();
    played.confirm("report");
    QPointer<ReplaceQuestion> question = openQuestion();
    ASSERT_TRUE(question);
    played.destroy();
    EXPECT_TRUE(question.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(played.answers.empty());
  }
  {
    PlayedPanel played;
    writeFile(played.path("report.json"));
    played.begin();
    played.confirm("report");
    QPointer<ReplaceQuestion> first = openQuestion();
    ASSERT_TRUE(first);
    played.begin(shell::ContentType::markdown());
    EXPECT_FALSE(first && first->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(openQuestion(), nullptr);
    EXPECT_TRUE(played.answers.empty());
    EXPECT_EQ(played.dialog().openedAt.size(), 2u);
    played.confirm("report");
    ASSERT_EQ(played.answers.size(), 1u);
    EXPECT_EQ(played.answers[0], played.file("report.md"));
  }
}

TEST(WidgetSavePanelTest, SavesScreenshotsOfTheQuestionInBothLanguagesAndSchemes) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
    for (const shell::ColorScheme scheme : {shell::ColorScheme::light, shell::ColorScheme::dark}) {
      PlayedPanel played;
      played.language.manager.publishLanguage(language);
      writeFile(played.path("Zorvan-diagnostics.json"));
      played.begin();
      played.confirm("Zorvan-diagnostics");
      QPointer<ReplaceQuestion> question = openQuestion();
      ASSERT_TRUE(question);
      question->setPalette(shell::paletteFor(scheme));
      QApplication::processEvents();
      const QString name = QStringLiteral("save-replace-question-%1-%2.png")
                               .arg(shell::toQString(language.rawValue()),
                                    scheme == shell::ColorScheme::dark ? QStringLiteral("dark")
                                                                       : QStringLiteral("light"));
      EXPECT_TRUE(question->grab().save(panel::testing::artifactPath(name))) << name.toStdString();
      question->reject();
      ASSERT_TRUE(waitUntil([&] { return question.isNull(); }));
    }
  }
}

TEST(WidgetErrorPresenterTest, ShowsTheDescriptionAsPlainTextWithoutBlocking) {
  WidgetErrorPresenter errors;
  const QString description = QStringLiteral("Cannot write <b>R&D</b>.json");
  errors.present(description);
  QPointer<QMessageBox> alert = shownWindow<QMessageBox>();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->text(), description);
  EXPECT_EQ(alert->textFormat(), Qt::PlainText);
  EXPECT_EQ(alert->icon(), QMessageBox::Critical);
  alert->accept();
  ASSERT_TRUE(waitUntil([&] { return alert.isNull(); }));
}

}  // namespace
}  // namespace zorvan::desktop::testing
