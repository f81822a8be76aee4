// The popover around the real main panel: what assistive technology reaches.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/desktop/tests/widgets/RealPanelTray.h"

namespace zorvan::desktop::testing {
namespace {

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

class PopoverPanelTest : public RealPanelTrayTest {};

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

}  // namespace
}  // namespace zorvan::desktop::testing
