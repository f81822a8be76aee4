/*
 * Checks MainPanelView::create over the shell's started view model, opening a fresh view twice as
 * the popover would. Each view must start on the overview at revision 0, reach the list on the
 * access tab, and fall back to the overview with the access tab gone once the privacy provider is
 * disabled. Each pass then re-enables privacy and changes deep scanning, so the second opening
 * starts from a model that the first one changed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "app/panel/InspectionListView.h"
#include "app/panel/MainPanelView.h"
#include "app/shell/tests/ViewModelTestSupport.h"

namespace zorvan::panel {
namespace {

class MainPanelViewCreate : public shell::testing::ViewModelTest {};

// The popover's way in: a fresh panel over the shell's view model at each opening.
TEST_F(MainPanelViewCreate, BuildsOverTheShellsViewModelAndFollowsIt) {
  shell::AppViewModel& model = started();
  for (int opening = 0; opening < 2; ++opening) {
    std::unique_ptr<MainPanelView> view = MainPanelView::create(model, PanelTab::overview);
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->selected(), PanelTab::overview);
    // Each new view starts at revision 0, whatever the previous view did.
    EXPECT_EQ(view->state().revision(), 0);
    ASSERT_NE(view->overview(), nullptr);
    view->findChild<QAbstractButton*>("tab-access")->click();
    ASSERT_NE(view->list(), nullptr);
    model.providerSettings().setEnabled("privacy", false);
    EXPECT_EQ(view->selected(), PanelTab::overview);
    // Disabling privacy removes the access tab's button entirely, not only its selection.
    EXPECT_EQ(view->findChild<QAbstractButton*>("tab-access"), nullptr);
    model.providerSettings().setEnabled("privacy", true);
    // The first pass leaves deep scanning on and the second turns it off.
    model.setDeep(opening == 0);
    QApplication::processEvents();
  }
}

}  // namespace
}  // namespace zorvan::panel
