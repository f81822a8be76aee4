// The save panel and the error alert as the desktop shows them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/desktop/WidgetErrorPresenter.h"
#include "app/desktop/WidgetSavePanel.h"
#include "app/shell/tests/MonitorTestSupport.h"

namespace zorvan::desktop::testing {
namespace {

using shell::testing::waitUntil;

QFileDialog* openSavePanel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget);
        dialog != nullptr && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

TEST(WidgetSavePanelTest, AnswersOnceWithTheChosenFileOrNoneAndNeverAfterItWent) {
  struct Case {
    const char* name;
    bool accept;
    bool expectFile;
  };
  for (const Case& c : {Case{"saved", true, true}, Case{"cancelled", false, false}}) {
    WidgetSavePanel panel;
    std::vector<std::optional<std::filesystem::path>> answers;
    panel.begin(QStringLiteral("Zorvan.json"), shell::ContentType::json(),
                [&](std::optional<std::filesystem::path> file) { answers.push_back(file); });
    EXPECT_TRUE(answers.empty()) << c.name;
    QPointer<QFileDialog> dialog = openSavePanel();
    ASSERT_TRUE(dialog) << c.name;
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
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

  std::vector<std::optional<std::filesystem::path>> answers;
  {
    WidgetSavePanel panel;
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
    WidgetSavePanel panel;
    std::vector<std::optional<std::filesystem::path>> answers;
    panel.begin(QStringLiteral("Zorvan"), c.type,
                [&](std::optional<std::filesystem::path> file) { answers.push_back(file); });
    QFileDialog* dialog = openSavePanel();
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->clear();
    QTest::keyClicks(name, QString::fromUtf8(c.typed));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(answers[0]->filename().string(), c.saved);
  }
}

TEST(WidgetErrorPresenterTest, ShowsTheDescriptionAsPlainTextWithoutBlocking) {
  WidgetErrorPresenter errors;
  const QString description = QStringLiteral("Cannot write <b>R&D</b>.json");
  errors.present(description);
  QPointer<QMessageBox> alert;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
      alert = box;
    }
  }
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->text(), description);
  EXPECT_EQ(alert->textFormat(), Qt::PlainText);
  EXPECT_EQ(alert->icon(), QMessageBox::Critical);
  alert->accept();
  ASSERT_TRUE(waitUntil([&] { return alert.isNull(); }));
}

}  // namespace
}  // namespace zorvan::desktop::testing
