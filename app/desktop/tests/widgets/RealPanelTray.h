// The tray controller around the real main panel, for the popover's tests.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/desktop/MenuBarController.h"
#include "app/desktop/tests/widgets/TrayTestSupport.h"
#include "app/panel/MainPanelView.h"
#include "app/shell/runtime/MemoryRelief.h"

namespace zorvan::desktop::testing {

class RealPanelTrayTest : public TrayTest {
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
    ASSERT_TRUE(shell::testing::waitUntil([&] { return popover.isNull(); }));
  }
};

}  // namespace zorvan::desktop::testing
