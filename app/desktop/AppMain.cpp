// The entry of the executable Zorvan: the headless diagnostics mode or the menu-bar application,
// chosen from the arguments before any Qt object exists.
#include "app/desktop/HeadlessProcess.h"
#include "app/desktop/LaunchMode.h"
#include "app/desktop/RunApplication.h"
#include "app/desktop/StandardDescriptors.h"

int main(int argc, char** argv) {
  using namespace zorvan::desktop;
  // First of all, so that no file opened later takes the number of a closed standard stream.
  const StandardDescriptors descriptors = fillClosedStandardDescriptors();
  if (chooseLaunchMode(argc, argv) == LaunchMode::diagnostics) runHeadlessProcess(descriptors);
  return runApplication(argc, argv);
}
