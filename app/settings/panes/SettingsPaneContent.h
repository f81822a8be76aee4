#pragma once

// The detail area's content for one settings pane. The frame around it (title, history buttons,
// materials, sidebar) is the settings view's; a pane only fills the column it is given.

#include <QImage>
#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace zorvan::shell {
class AppViewModel;
class AppearanceManager;
class LaunchAtLoginManager;
class LocalizationManager;
class NativeUpdateController;
class ProviderSettingsStore;
class UrlOpener;
}  // namespace zorvan::shell

namespace zorvan::settings {

class SettingsPane;

// What the panes read and act on. Every reference outlives the widgets made from it. Fields added
// later carry defaults, so callers that name the fields keep compiling.
struct SettingsPaneContext {
  shell::AppViewModel& model;
  shell::ProviderSettingsStore& settings;
  shell::LocalizationManager& l10n;
  shell::AppearanceManager& appearance;
  shell::LaunchAtLoginManager& login;
  shell::NativeUpdateController& updater;
  shell::UrlOpener& opener;
  // The privacy pane's reset button asks the frame to show its confirmation.
  std::function<void()> confirmReset = {};
  // The privacy pane's folders; empty: the product's data folder and the shared log's folder.
  std::function<std::filesystem::path()> dataFolder = {};
  std::function<std::filesystem::path()> logFolder = {};
  // The about pane's icon; empty: AppIcon::shared().settingsAppIcon().
  std::function<QImage()> appIcon = {};
  // Opens the system's Login Items page; empty where the system has none (the approval row's
  // button then does nothing; an XDG autostart entry never waits for approval).
  std::function<void()> openLoginItems = {};
};

// A new widget for `pane`; a check pane whose identifier the model's providers lack gets the
// general pane. Main thread only.
std::unique_ptr<QWidget> createSettingsPaneContent(const SettingsPane& pane,
                                                   const SettingsPaneContext& context);

}  // namespace zorvan::settings
