/*
 * Checks that systemVersionOf reads a kernel release string into a major and minor number. Missing
 * parts become 0 and unreadable text becomes 0.0. The same numbers must open the string that the
 * diagnostics produce for that release.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/desktop/SystemVersion.h"
#include "auditcore/Diagnostics.h"

namespace zorvan::desktop {
namespace {

TEST(SystemVersionTest, MajorAndMinorOfTheReleaseAsTheDiagnosticsReadIt) {
  const struct {
    const char* release;
    SystemVersion expected;
  } cases[] = {
      {"6.1.0-18-amd64", {6, 1}}, {"5.15", {5, 15}}, {"6", {6, 0}},
      {"4.19.0+", {4, 19}},       {"", {0, 0}},      {"weird", {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(systemVersionOf(c.release), c.expected) << c.release;
    // The same numbers the diagnostics document writes.
    const SystemVersion read = systemVersionOf(c.release);
    // For "6.1.0-18-amd64" the diagnostics string must begin with "6.1.", and for "weird" with
    // "0.0.".
    EXPECT_EQ(auditcore::Diagnostics::systemVersion(c.release).rfind(
                  std::to_string(read.major) + "." + std::to_string(read.minor) + ".", 0),
              0u)
        << c.release;
  }
}

}  // namespace
}  // namespace zorvan::desktop
