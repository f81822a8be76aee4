// The popover around the real main panel: what assistive technology reaches, and the memory the
// process keeps over many openings.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cstdio>

#include "app/desktop/tests/widgets/TrayTestSupport.h"
#include "app/panel/MainPanelView.h"

namespace zorvan::desktop::testing {
namespace {

using shell::testing::waitUntil;

bool isControl(const QWidget& widget) {
  return qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
         qobject_cast<const QLineEdit*>(&widget) != nullptr ||
         qobject_cast<const QTextEdit*>(&widget) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(&widget) != nullptr ||
         qobject_cast<const QComboBox*>(&widget) != nullptr ||
         qobject_cast<const QAbstractSlider*>(&widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
         qobject_cast<const QAbstractItemView*>(&widget) != nullptr;
}

// Visible controls under `root` without an accessible name, as "Class objectName".
QStringList unnamedControls(const QWidget& root) {
  QStringList unnamed;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (!widget->isVisible() || !isControl(*widget)) continue;
    // A scroll area's own bars are reached through the area.
    if (qobject_cast<const QAbstractSlider*>(widget) != nullptr &&
        widget->objectName().startsWith(QStringLiteral("qt_scrollarea"))) {
      continue;
    }
    if (widget->parentWidget() != nullptr &&
        widget->parentWidget()->objectName().startsWith(QStringLiteral("qt_scrollarea"))) {
      continue;
    }
    if (widget->accessibleName().trimmed().isEmpty()) {
      unnamed.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                     widget->objectName());
    }
  }
  return unnamed;
}

// Resident set size in bytes (Linux).
long residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * 4096 : 0;
}

class PopoverPanelTest : public TrayTest {
 protected:
  MenuBarController& realPanelController() {
    MenuBarController::Services made = services();
    made.makePanel = [](shell::AppViewModel& panelModel) -> std::unique_ptr<QWidget> {
      return panel::MainPanelView::create(panelModel, panel::PanelTab::overview);
    };
    made.relieveMemory = [] { shell::relieveMemoryPressure(); };
    m_controller = std::make_unique<MenuBarController>(model(), std::move(made));
    return *m_controller;
  }

  // Opens and closes the popover once, the old panel gone before returning.
  void cycle(MenuBarController& tray) {
    tray.openPanel();
    QPointer<QWidget> popover = tray.popover();
    tray.closePopover();
    ASSERT_TRUE(waitUntil([&] { return popover.isNull(); }));
  }
};

TEST_F(PopoverPanelTest, EveryVisibleControlOfThePopoverAndTheContextMenuHasAName) {
  started(shell::testing::result({shell::testing::enrollmentProbe("yes")}));
  MenuBarController& tray = realPanelController();
  tray.openPanel();
  ASSERT_NE(tray.popover(), nullptr);
  EXPECT_EQ(unnamedControls(*tray.popover()), QStringList());
  // Keyboard focus is on a control of the panel (a popup is outside the accessibility tree).
  QWidget* focus = tray.popover()->focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(isControl(*focus)) << focus->metaObject()->className();

  tray.closePopover();
  tray.clicked(QSystemTrayIcon::Context);
  ASSERT_NE(tray.contextMenu(), nullptr);
  for (const QAction* action : tray.contextMenu()->actions()) {
    EXPECT_TRUE(action->isSeparator() || !action->text().isEmpty());
  }
}

TEST_F(PopoverPanelTest, ResidentSizeAfterFiftyOpeningsStaysNearTheFirst) {
  started(shell::testing::result({shell::testing::enrollmentProbe("yes")}));
  MenuBarController& tray = realPanelController();
  cycle(tray);
  const long first = residentBytes();
  for (int opening = 2; opening <= 50; ++opening) cycle(tray);
  const long fiftieth = residentBytes();
  ASSERT_GT(first, 0);
  const double ratio = static_cast<double>(fiftieth) / static_cast<double>(first);
  std::printf("popover memory: resident %ld KiB after 1 opening, %ld KiB after 50, ratio %.3f\n",
              first / 1024, fiftieth / 1024, ratio);
  RecordProperty("popover_memory_ratio", QString::number(ratio, 'f', 3).toStdString());
  EXPECT_LE(ratio, 1.1);
}

}  // namespace
}  // namespace zorvan::desktop::testing
