/*
 * Decodes the master image into scaled icons and hands the largest to the application through a
 * Target. appIconImage() does the reading and sizing, and the AppIcon methods cache its results in
 * optionals. An empty optional means the image was not made yet or could not be made, so a failed
 * build is tried again on the next call. settingsAppIcon() and sidebarIcon() fall back to the
 * target's current icon.
 */
#include "app/shell/icons/AppIcon.h"

#include <QGuiApplication>
#include <QImageReader>
#include <cmath>

#include "app/shell/installation/ApplicationBundle.h"
#include "app/shell/runtime/MainThread.h"
#include "contracts/ResourceBundle.h"

namespace zorvan::shell {

std::optional<QImage> appIconImage(const std::filesystem::path& master, int maxPixelSize,
                                   QSizeF size) {
  if (master.empty() || maxPixelSize <= 0 || size.isEmpty()) return std::nullopt;
  QImageReader reader(QString::fromStdString(master.string()));
  reader.setAutoTransform(true);
  QSize pixels = reader.size();
  if (!pixels.isValid() || pixels.isEmpty()) return std::nullopt;
  // The stored size is before the orientation is applied; a quarter turn swaps the sides.
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) pixels.transpose();
  const int longest = std::max(pixels.width(), pixels.height());
  // Only shrinks: a 1024×1024 master with maxPixelSize 256 gives scale 0.25 and is read at
  // 256×256, while a master no larger than maxPixelSize is read at its own size.
  if (longest > maxPixelSize) {
    const double scale = static_cast<double>(maxPixelSize) / longest;
    QSize scaled(std::max(1, static_cast<int>(std::lround(pixels.width() * scale))),
                 std::max(1, static_cast<int>(std::lround(pixels.height() * scale))));
    // The reader scales before it transforms.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) scaled.transpose();
    reader.setScaledSize(scaled);
  }
  QImage image = reader.read();
  // A damaged file may still hand back what it decoded before the damage: only a whole image
  // counts.
  if (image.isNull() || reader.error() != QImageReader::UnknownError) return std::nullopt;
  const double points = std::max(size.width(), size.height());
  // Pixels per point of the longest side: 256 pixels over 128 points gives a ratio of 2, so the
  // image fills 128 points; a 256×128 image at 128×128 points shows at 128×64, keeping its aspect.
  image.setDevicePixelRatio(std::max(image.width(), image.height()) / points);
  return image;
}

AppIcon::Target AppIcon::applicationTarget() {
  return Target{
      .current = [] { return QGuiApplication::windowIcon(); },
      .set = [](const QIcon& icon) { QGuiApplication::setWindowIcon(icon); },
  };
}

AppIcon::AppIcon(std::filesystem::path master, Target target)
    : m_master(std::move(master)), m_target(std::move(target)) {}

AppIcon& AppIcon::shared() {
  // Built once and never deleted. With no running executable the master path is empty, every image
  // build fails, and only the fallbacks remain.
  static AppIcon* const icon = [] {
    const auto executable = contracts::runningExecutable();
    return new AppIcon(
        executable ? resourcesFolder(*executable) / kMasterName : std::filesystem::path(),
        applicationTarget());
  }();
  return *icon;
}

void AppIcon::installApplicationIcon() {
  assertMainThread();
  if (m_applicationIcon) {
    // The cache key tells whether the current icon is still the one made here, so the icon is set
    // again when something else has replaced it since.
    if (m_target.current().cacheKey() == m_applicationIcon->cacheKey()) return;
  } else {
    const auto image = appIconImage(m_master, 256, QSizeF(128, 128));
    // Nothing is cached on failure, so the next call reads the master again.
    if (!image) return;
    m_applicationIcon = QIcon(QPixmap::fromImage(*image));
  }
  m_target.set(*m_applicationIcon);
}

QImage AppIcon::settingsAppIcon() {
  assertMainThread();
  if (m_settingsIcon) return *m_settingsIcon;
  const QSizeF size(98, 98);
  m_settingsIcon = appIconImage(m_master, 196, size);
  return m_settingsIcon ? *m_settingsIcon : currentIconImage(size);
}

QImage AppIcon::sidebarIcon() {
  assertMainThread();
  if (m_sidebarIcon) return *m_sidebarIcon;
  m_sidebarIcon = appIconImage(m_master, 60, QSizeF(20, 20));
  return m_sidebarIcon ? *m_sidebarIcon : settingsAppIcon();
}

void AppIcon::releaseSettingsIcons() {
  assertMainThread();
  m_settingsIcon.reset();
  m_sidebarIcon.reset();
}

QImage AppIcon::currentIconImage(QSizeF size) const {
  const QIcon icon = m_target.current();
  if (icon.isNull()) return {};
  // Drawn at ratio 2, so 98 points ask for a pixmap of up to 196 pixels.
  return icon.pixmap(size.toSize(), 2.0).toImage();
}

}  // namespace zorvan::shell
