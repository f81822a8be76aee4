// The main of the shell's test programs: a QGuiApplication on the offscreen platform, with HOME,
// XDG_CONFIG_HOME and XDG_RUNTIME_DIR pointing into a fresh temporary folder, so that nothing a
// test does (the shared managers and Qt included) touches the real user's files.

#include "app/shell/tests/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

namespace zorvan::shell::testing {
namespace {

QPalette* g_platformPalette = nullptr;

class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    m_home = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_home->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath("config")));
    // Without one, Qt makes "runtime-<user>" in the system's temporary folder and leaves it.
    ASSERT_TRUE(QDir(m_home->path())
                    .mkdir(QStringLiteral("runtime"), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home->filePath("runtime")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
    m_palette = QGuiApplication::palette();
    g_platformPalette = &m_palette;
  }

  void TearDown() override {
    g_platformPalette = nullptr;
    m_application.reset();
    m_home.reset();
  }

 private:
  int m_argc = 1;
  char m_name[16] = "shell_tests";
  char* m_argv[2] = {m_name, nullptr};
  std::unique_ptr<QTemporaryDir> m_home;
  std::unique_ptr<QGuiApplication> m_application;
  QPalette m_palette;
};

}  // namespace

const QPalette& platformPaletteAtStart() { return *g_platformPalette; }

}  // namespace zorvan::shell::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Set up only when tests run, not when they are merely listed.
  ::testing::AddGlobalTestEnvironment(new zorvan::shell::testing::QtEnvironment);
  return RUN_ALL_TESTS();
}
