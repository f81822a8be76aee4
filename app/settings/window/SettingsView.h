#pragma once

// The root view of the settings window ("settings-window"): the sidebar beside a detail area that
// shows the selected pane under its title, with the pane history buttons, the window materials,
// the sidebar resize handle and the reset confirmation.
//
// Layout, left to right with no spacing: the sidebar (on the sidebar material) at the stored
// sidebar width clamped to 200…380, kept in step with the width setting; a one-pixel divider; the
// detail (on the detail material), a column of
//   - the Back and Forward buttons, 8 from every edge of their row;
//   - the pane title, title-2 at semibold weight, plain text, 24 in from the sides and 8 above and
//     below;
//   - the pane's content, anchored at the top-left and never wider than kSettingsContentMaxWidth;
//     it takes the remaining height.
// Over the detail lie the titlebar cover (as high as the titlebar inset the inset reader reports;
// 0 here) and, along the edge beside the divider, the 12-wide resize handle bound to the width
// setting. The view's minimum size is kSettingsMinimumSize; its locale is the UI language's.
//
// The content is made by createSettingsPaneContent() on every pane change (the replaced content
// is deleted later, so a pane may change the pane from inside its own signal); a check pane that
// the catalog lacks shows the general pane under its bare identifier.
//
// A language change rebuilds everything inside the view on the next event-loop turn (never inside
// the signal that announced it): the sidebar starts again with an empty search, the texts are in
// the new language. The reset confirmation survives it and is retranslated.
//
// confirmReset() shows the reset confirmation (nothing when it is already shown); confirming it
// calls the view model's clearHistory() once, on the next event-loop turn.
//
// The sidebar registers its order changes on the view's undo stack (undoStack()). The view adds
// no Undo command of its own: the window's one Undo is the application's Edit menu command, which
// undoes typing in the focused field first and otherwise runs this stack.
//
// Main thread only; everything in SettingsViewDependencies must outlive the view.

#include <QImage>
#include <QPointer>
#include <QUndoStack>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "app/settings/SettingsSidebarView.h"
#include "app/settings/logic/SettingsPane.h"
#include "app/settings/logic/SettingsSelection.h"
#include "app/settings/logic/SidebarRowPainter.h"
#include "app/settings/logic/SidebarScanState.h"
#include "app/settings/logic/SidebarWidth.h"
#include "app/settings/panes/SettingsPaneContent.h"
#include "app/settings/window/SettingsResetAlert.h"

class QLabel;

namespace zorvan::shell {
class AppViewModel;
class AppearanceManager;
class LaunchAtLoginManager;
class NativeUpdateController;
class UrlOpener;
}  // namespace zorvan::shell

namespace zorvan::settings {

class SettingsHistoryButtons;
class SidebarResizeHandleView;
class InsetReadingView;

inline constexpr int kSettingsContentMaxWidth = 780;

struct SettingsViewDependencies {
  shell::AppViewModel& model;
  shell::ProviderSettingsStore& settings;
  SettingsSelection& selection;
  shell::LocalizationManager& l10n;
  shell::AppearanceManager& appearance;
  shell::LaunchAtLoginManager& login;
  shell::NativeUpdateController& updater;
  shell::UrlOpener& opener;
  SidebarWidthSetting& sidebarWidth;
  SidebarScanState& scan;
  // The about entry's icon in the sidebar; empty: the window icon.
  SidebarAppIconSource sidebarIcon = {};
  // The about pane's icon and the privacy pane's log folder; empty: the panes' own defaults.
  std::function<QImage()> appIcon = {};
  std::function<std::filesystem::path()> logFolder = {};
  // The desktop's reduce-motion setting as it is now, read when the order banner hides; empty:
  // never reduced.
  std::function<bool()> reduceMotion = {};
};

// The title of `pane` in `language`: a check's name from the catalog, else the bare identifier.
QString settingsPaneTitle(const SettingsPane& pane, contracts::AppLanguage language);

class SettingsView final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsView(SettingsViewDependencies dependencies, QWidget* parent = nullptr);
  ~SettingsView() override;

  SettingsSidebarView* sidebar() const { return m_sidebar; }
  QWidget* sidebarColumn() const { return m_sidebarColumn; }
  QWidget* detail() const { return m_detail; }
  SettingsHistoryButtons* historyButtons() const { return m_history; }
  QLabel* titleLabel() const { return m_title; }
  // The selected pane's content.
  QWidget* content() const { return m_content; }
  SidebarResizeHandleView* resizeHandle() const { return m_handle; }
  QWidget* titlebarCover() const { return m_cover; }
  // The reset confirmation while it is shown, else nullptr.
  SettingsResetAlert* resetAlert() const { return m_alert; }

  void confirmReset();
  QUndoStack& undoStack() { return m_undoStack; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void rebuild();
  void showPane();
  void placeOverlays();
  void followSidebarWidth();
  SettingsPaneContext paneContext();

  SettingsViewDependencies m_dependencies;
  QUndoStack m_undoStack;
  double m_detailTitlebarInset = 0;
  QPointer<SettingsResetAlert> m_alert;

  // Everything below is made anew by a language change.
  QWidget* m_body = nullptr;
  QWidget* m_sidebarColumn = nullptr;
  SettingsSidebarView* m_sidebar = nullptr;
  QWidget* m_detail = nullptr;
  SettingsHistoryButtons* m_history = nullptr;
  QLabel* m_title = nullptr;
  QWidget* m_column = nullptr;
  QPointer<QWidget> m_content;
  InsetReadingView* m_inset = nullptr;
  QWidget* m_cover = nullptr;
  SidebarResizeHandleView* m_handle = nullptr;
};

}  // namespace zorvan::settings
