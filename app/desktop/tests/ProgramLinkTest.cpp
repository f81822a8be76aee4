// The program files as they ship and what the loader does with them: the headless mode maps no
// library of the desktop, and nothing points the loader outside the application folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/DesktopHalf.h"
#include "app/desktop/tests/ProgramRun.h"
#include "base/testing/ElfDynamic.h"

namespace zorvan::desktop::testing {
namespace {

// The libraries of the desktop alone (Qt, D-Bus, X11, OpenGL, fonts) and of the downloads, by
// the start of their file names: the headless mode needs none of them.
constexpr std::string_view kNotForTheHeadlessMode[] = {
    "libQt6", "libdbus-1", "libxcb",        "libX11",      "libxkbcommon", "libGL",
    "libEGL", "libOpenGL", "libfontconfig", "libfreetype", "libharfbuzz",  "libcurl"};

template <typename Names>
std::vector<std::string> notForTheHeadlessMode(const Names& libraries) {
  std::vector<std::string> found;
  for (const std::string& library : libraries) {
    for (std::string_view start : kNotForTheHeadlessMode) {
      if (library.starts_with(start)) found.push_back(library);
    }
  }
  return found;
}

// The file names of the libraries the dynamic loader loaded, from its LD_DEBUG=files log
// ("<pid>: file=<name> [0];  needed by ..." or "...;  dynamically loaded by ...").
std::set<std::string> loadedLibraries(const fs::path& log) {
  std::set<std::string> loaded;
  std::istringstream in(readFile(log));
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("file=");
    if (at == std::string::npos || (line.find("needed by") == std::string::npos &&
                                    line.find("dynamically loaded by") == std::string::npos)) {
      continue;
    }
    const std::string name = line.substr(at + 5, line.find(' ', at) - at - 5);
    loaded.insert(fs::path(name).filename().string());
  }
  return loaded;
}

TEST(ZorvanProgram, TheHeadlessExecutableNamesNoDesktopLibraryAndNoSearchPath) {
  const auto executable = zorvan::testing::readElfDynamic(executableOf(kAppFolder));
  ASSERT_TRUE(executable);
  EXPECT_NE(std::find(executable->needed.begin(), executable->needed.end(), "libc.so.6"),
            executable->needed.end());
  EXPECT_EQ(notForTheHeadlessMode(executable->needed), std::vector<std::string>{});
  EXPECT_EQ(executable->searchPaths, std::vector<std::string>{});
  const auto half = zorvan::testing::readElfDynamic(desktopHalfPath(executableOf(kAppFolder)));
  ASSERT_TRUE(half);
  EXPECT_NE(std::find(half->needed.begin(), half->needed.end(), "libQt6Widgets.so.6"),
            half->needed.end());
  EXPECT_EQ(half->searchPaths, std::vector<std::string>{});
}

// The loader's own account of a run, so that nothing loaded later (a library opened by another)
// goes unseen.
TEST(ZorvanProgram, AHeadlessRunLoadsNoDesktopLibrary) {
  TempFolder logs;
  const auto librariesOf = [&logs](std::vector<std::string> arguments, int status) {
    ProgramRun program(executableOf(kAppFolder), arguments);
    program.addEnvironment("LD_DEBUG=files");
    program.addEnvironment("LD_DEBUG_OUTPUT=" + (logs / "loader").string());
    program.start();
    const pid_t pid = program.pid();
    const Ended ended = program.wait();
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.status, status);
    return loadedLibraries(logs / ("loader." + std::to_string(pid)));
  };
  const std::set<std::string> headless = librariesOf({"--diagnostics"}, 0);
  EXPECT_TRUE(headless.contains("libc.so.6"));
  EXPECT_EQ(notForTheHeadlessMode(headless), std::vector<std::string>{});
  const std::set<std::string> application = librariesOf({}, 1);  // no display
  EXPECT_TRUE(application.contains(std::string(kDesktopHalfFile)));
  EXPECT_TRUE(application.contains("libQt6Widgets.so.6"));
}

}  // namespace
}  // namespace zorvan::desktop::testing
