// The headless half of the Zorvan entry as a program of its own, without the application: the
// process-level tests run it in the sanitizer build, where the application is not built.
#include "app/desktop/HeadlessProcess.h"
#include "app/desktop/StandardDescriptors.h"

int main() {
  zorvan::desktop::runHeadlessProcess(zorvan::desktop::fillClosedStandardDescriptors());
}
