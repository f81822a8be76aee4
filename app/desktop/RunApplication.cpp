#include "app/desktop/RunApplication.h"

#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "app/desktop/LaunchMode.h"
#include "base/Files.h"

namespace zorvan::desktop {

int runApplication(int argc, char** argv) {
  if (!hasDisplay([](const char* name) { return std::getenv(name); })) {
    base::writeAll(STDERR_FILENO, kNoDisplayMessage);
    return 1;
  }
  QApplication application(argc, argv);
  // A menu-bar application has no main window: closing the last window must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  return QApplication::exec();
}

}  // namespace zorvan::desktop
