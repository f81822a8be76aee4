// The entry of the executable Zorvan: the headless diagnostics mode or the menu-bar application,
// chosen from the arguments before any Qt object exists. The application is the desktop half
// (DesktopHalf.h), loaded only for it: the headless mode maps no Qt library.
#include "app/desktop/DesktopHalf.h"
#include "app/desktop/HeadlessProcess.h"
#include "app/desktop/LaunchMode.h"
#include "app/desktop/StandardDescriptors.h"
#include "contracts/ResourceBundle.h"

int main(int argc, char** argv) {
  using namespace zorvan::desktop;
  // First of all, so that no file opened later takes the number of a closed standard stream.
  const StandardDescriptors descriptors = fillClosedStandardDescriptors();
  if (chooseLaunchMode(argc, argv) == LaunchMode::diagnostics) runHeadlessProcess(descriptors);
  const auto executable = zorvan::contracts::runningExecutable();
  return runDesktopHalf(executable ? std::optional(desktopHalfPath(*executable)) : std::nullopt,
                        argc, argv);
}
