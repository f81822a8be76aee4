// The main of the panel's test programs: an application on the offscreen platform, with HOME and
// XDG_CONFIG_HOME in a fresh temporary folder (nothing a test does touches the real user's
// configuration) and an application font that covers Japanese, so screenshots show glyphs.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QTemporaryDir>
#include <memory>

#include "app/panel/tests/PanelTestSupport.h"
#include "app/shell/managers/AppearancePalettes.h"

#ifdef ZORVAN_PANEL_WIDGET_TESTS
#include <QApplication>
#include <QStyleFactory>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

namespace zorvan::panel::testing {
namespace {

class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    m_home = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_home->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath("config")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    m_application = std::make_unique<TestApplication>(m_argc, m_argv);
#ifdef ZORVAN_PANEL_WIDGET_TESTS
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#endif
    // One family for Latin and Japanese text, so no glyph depends on fallback.
    for (const char* family : {"Noto Sans CJK JP", "DejaVu Sans"}) {
      if (QFontDatabase::families().contains(QString::fromUtf8(family))) {
        QFont font(QString::fromUtf8(family));
        font.setPixelSize(13);
        QGuiApplication::setFont(font);
        break;
      }
    }
    QGuiApplication::setPalette(shell::lightPalette());
  }

  void TearDown() override {
    m_application.reset();
    m_home.reset();
  }

 private:
  int m_argc = 1;
  char m_name[16] = "panel_tests";
  char* m_argv[2] = {m_name, nullptr};
  std::unique_ptr<QTemporaryDir> m_home;
  std::unique_ptr<TestApplication> m_application;
};

}  // namespace

QString artifactPath(const QString& name) {
  const QDir folder(QStringLiteral(ZORVAN_ARTIFACTS_DIR));
  folder.mkpath(QStringLiteral("."));
  return folder.filePath(name);
}

}  // namespace zorvan::panel::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Set up only when tests run, not when they are merely listed.
  ::testing::AddGlobalTestEnvironment(new zorvan::panel::testing::QtEnvironment);
  return RUN_ALL_TESTS();
}
