#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTest>

#include "app/settings/SettingsMaterials.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::settings {
namespace {

// Records presses that reach it.
class PressTarget final : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(SettingsMaterials, FillTheirAreaWithTheMaterialAndFollowThePalette) {
  QWidget window;
  window.setPalette(shell::lightPalette());
  auto* layout = new QHBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  VisualEffectView* sidebar = makeSettingsSidebarMaterial();
  VisualEffectView* detail = makeSettingsDetailMaterial();
  layout->addWidget(sidebar);
  layout->addWidget(detail);
  window.resize(400, 200);
  window.show();

  EXPECT_EQ(sidebar->material(), SettingsMaterial::sidebar);
  EXPECT_EQ(sidebar->blendingMode(), BlendingMode::behindWindow);
  EXPECT_EQ(detail->material(), SettingsMaterial::windowBackground);
  EXPECT_EQ(sidebar->size(), QSize(200, 200));
  for (const shell::ColorScheme scheme : {shell::ColorScheme::light, shell::ColorScheme::dark}) {
    window.setPalette(shell::paletteFor(scheme));
    const QImage image = window.grab().toImage();
    const QColor sidebarPixel = image.pixelColor(100, 100);
    const QColor detailPixel = image.pixelColor(300, 199);
    EXPECT_EQ(sidebarPixel.rgb(),
              materialFill(SettingsMaterial::sidebar, sidebar->palette()).rgb());
    EXPECT_EQ(detailPixel.rgb(), shell::paletteFor(scheme).color(QPalette::Window).rgb());
  }
}

TEST(SettingsMaterials, TheTitlebarCoverLetsThePointerThrough) {
  QWidget window;
  window.resize(300, 200);
  auto* target = new PressTarget(&window);
  target->setGeometry(0, 0, 300, 200);
  VisualEffectView* cover = makeSettingsDetailTitlebarCoverMaterial(&window);
  cover->setGeometry(0, 0, 300, 28);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(cover->material(), SettingsMaterial::headerView);
  EXPECT_EQ(cover->blendingMode(), BlendingMode::withinWindow);
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 10));
  EXPECT_EQ(target->presses, 1);
  // The same click on a cover that takes input would stop there.
  cover->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 10));
  EXPECT_EQ(target->presses, 1);
}

}  // namespace
}  // namespace zorvan::settings
