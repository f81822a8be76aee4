#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/desktop/StandardDescriptors.h"

namespace zorvan::desktop {
namespace {

bool isDevNull(int fd) {
  struct stat facts {};
  struct stat null {};
  return ::fstat(fd, &facts) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(facts.st_mode) &&
         facts.st_rdev == null.st_rdev;
}

// Runs the filling in a child whose standard descriptors in `closed` were closed first, and
// reports through the child's exit status: bit n set when descriptor n is the null device
// afterwards and recorded as closed, bit 4 when a new file then got a number above 2.
int fillInChild(std::initializer_list<int> closed) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (int fd : closed) ::close(fd);
    const StandardDescriptors found = fillClosedStandardDescriptors();
    int report = 0;
    for (int fd : closed) {
      if (isDevNull(fd) && found.closedAtStart[static_cast<std::size_t>(fd)]) report |= 1 << fd;
    }
    if (found.closedAtStart[1] != found.outputClosed()) report |= 1 << 5;
    const int next = ::open("/dev/zero", O_RDONLY);
    if (next > 2) report |= 1 << 4;
    ::_exit(found.error ? 99 : report);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesAreFilledWithTheNullDeviceAndRemembered) {
  EXPECT_EQ(fillInChild({1}), (1 << 1) | (1 << 4));
  EXPECT_EQ(fillInChild({0, 1, 2}), (1 << 0) | (1 << 1) | (1 << 2) | (1 << 4));
  EXPECT_EQ(fillInChild({0, 2}), (1 << 0) | (1 << 2) | (1 << 4));
}

TEST(StandardDescriptors, OpenOnesAreLeftAlone) {
  const StandardDescriptors found = fillClosedStandardDescriptors();
  EXPECT_FALSE(found.error);
  EXPECT_FALSE(found.closedAtStart[0] || found.closedAtStart[1] || found.closedAtStart[2]);
}

}  // namespace
}  // namespace zorvan::desktop
