// The one symbol the desktop half exports (DesktopHalf.h): the menu-bar application.
#include <type_traits>

#include "app/desktop/DesktopHalf.h"
#include "app/desktop/RunApplication.h"

extern "C" __attribute__((visibility("default"))) int zorvan_desktop_main(int argc, char** argv) {
  return zorvan::desktop::runApplication(argc, argv);
}

static_assert(std::is_same_v<decltype(&zorvan_desktop_main), zorvan::desktop::DesktopEntry>);
