// Screenshots of the sidebar (English and Japanese, light and dark), four states side by side:
// counts with a disabled and detected check and the list focused, a scan running, the notice of a
// query that finds nothing, and the order banner.

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "app/settings/tests/widgets/SidebarTestWindow.h"
#include "app/settings/tests/widgets/WidgetTestSupport.h"
#include "app/shell/managers/AppearancePalettes.h"
#include "app/shell/text/QtText.h"

namespace zorvan::settings {
namespace {

using contracts::AppLanguage;
using testing::SidebarWindow;

enum class State { checks, scanning, notice, banner };

QImage shoot(State state, AppLanguage language, shell::ColorScheme scheme) {
  SidebarWindow w(testing::hiding({"agents", "preferences"}));
  w.parts.l10n.publishLanguage(language);
  w.window.setPalette(shell::paletteFor(scheme));
  for (const auto& [id, count] : std::vector<std::pair<QString, int>>{
           {"profiles", 12}, {"privacy", 3}, {"disk", 1234}, {"agents", 2}, {"history", 40}}) {
    w.parts.scan.setCount(id, count);
  }
  w.selection.select(SettingsPane::provider("privacy"));
  EXPECT_TRUE(w.showActive());
  switch (state) {
    case State::checks:
      w.list().setFocus();
      break;
    case State::scanning:
      w.parts.scan.setScanning(true);
      QTest::qWait(300);  // a few steps of the indicator
      break;
    case State::notice:
      w.view->searchField()->setText("zzz");
      break;
    case State::banner:
      w.parts.store.setEnabled("agents", true);
      EXPECT_TRUE(w.model().moveProviderRows({0}, 3));
      break;
  }
  QApplication::processEvents();
  QImage image(w.window.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  w.window.render(&image);
  return image;
}

TEST(SettingsSidebarScreenshots, SavesEveryStateInBothLanguagesAndSchemes) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
    for (const shell::ColorScheme scheme : {shell::ColorScheme::light, shell::ColorScheme::dark}) {
      std::vector<QImage> shots;
      for (const State state : {State::checks, State::scanning, State::notice, State::banner}) {
        shots.push_back(shoot(state, language, scheme));
      }
      const QSize shot = shots.front().size();
      QImage sheet(shot.width() * static_cast<int>(shots.size()), shot.height(),
                   QImage::Format_ARGB32_Premultiplied);
      sheet.fill(Qt::gray);
      QPainter painter(&sheet);
      for (std::size_t i = 0; i < shots.size(); ++i) {
        shots[i].setDevicePixelRatio(1);  // placed pixel for pixel
        painter.drawImage(QPoint(static_cast<int>(i) * shot.width(), 0), shots[i]);
      }
      painter.end();
      const QString name = QStringLiteral("settings-sidebar-%1-%2.png")
                               .arg(shell::toQString(language.rawValue()),
                                    scheme == shell::ColorScheme::dark ? QStringLiteral("dark")
                                                                       : QStringLiteral("light"));
      EXPECT_TRUE(sheet.save(testing::artifactPath(name))) << name.toStdString();
    }
  }
}

}  // namespace
}  // namespace zorvan::settings
