#pragma once

// The application's icon, drawn from one large image among its own resources,
// "AppIcon-master.png", scaled down to the sizes the application needs and cached:
//
//   cache                  longest side  points    released
//   application icon       256 px        128×128   never
//   settings icon          196 px        98×98     releaseSettingsIcons()
//   sidebar icon           60 px         20×20     releaseSettingsIcons()
//
// appIconImage(): the master decoded (QImageReader, its orientation applied) at a longest side of
// at most `maxPixelSize` pixels, never enlarged, with a device pixel ratio of pixels per point so
// that it shows at `size` points (the aspect kept, inside `size`). Nothing when the file is
// missing, unreadable or not a whole image.
// installApplicationIcon(): makes the 128-point icon the application's icon
// (QGuiApplication::setWindowIcon) unless the current one is already it; when the icon cannot be
// made the current one is kept. Called each time the settings window is shown.
// settingsAppIcon(): the 98-point icon, made once per settings window; when it cannot be made,
// the application's current icon at that size (not cached).
// sidebarIcon(): the 20-point icon of the settings sidebar, made once per settings window;
// falls back to settingsAppIcon().
// releaseSettingsIcons(): drops the settings and sidebar icons (the settings window closed).
//
// The master is found only in the application's own Resources folder, derived from the running
// executable, never from the current folder. Main thread only (needs the QGuiApplication).

#include <QIcon>
#include <QImage>
#include <QSizeF>
#include <filesystem>
#include <functional>
#include <optional>

namespace zorvan::shell {

std::optional<QImage> appIconImage(const std::filesystem::path& master, int maxPixelSize,
                                   QSizeF size);

class AppIcon {
 public:
  static constexpr const char* kMasterName = "AppIcon-master.png";

  // Where the icon goes and comes from: the application's window icon by default.
  struct Target {
    std::function<QIcon()> current = [] { return QIcon(); };
    std::function<void(const QIcon&)> set = [](const QIcon&) {};
  };
  static Target applicationTarget();

  AppIcon(std::filesystem::path master, Target target);

  // The master in resourcesFolder(running executable) and the application's window icon. Made at
  // first use, never destroyed.
  static AppIcon& shared();

  void installApplicationIcon();
  QImage settingsAppIcon();
  QImage sidebarIcon();
  void releaseSettingsIcons();

 private:
  QImage currentIconImage(QSizeF size) const;

  std::filesystem::path m_master;
  Target m_target;
  std::optional<QIcon> m_applicationIcon;
  std::optional<QImage> m_settingsIcon;
  std::optional<QImage> m_sidebarIcon;
};

}  // namespace zorvan::shell
