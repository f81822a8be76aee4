// Loading the desktop half, with stand-in libraries built beside the tests (half/): one with the
// entry and one without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/desktop/DesktopHalf.h"
#include "base/testing/TempFolder.h"

namespace zorvan::desktop {
namespace {

namespace fs = std::filesystem;
using zorvan::testing::readFile;
using zorvan::testing::TempFolder;

// Both library paths are fixed at build time; the first exports the entry and the second is built
// without it.
const fs::path kEntryHalf = ZORVAN_ENTRY_HALF;
const fs::path kNoEntryHalf = ZORVAN_NO_ENTRY_HALF;

// What one load leaves behind: the status runDesktopHalf returned, and every byte it wrote to the
// error descriptor.
struct Loaded {
  int status = -1;
  std::string errors;
};

// `arguments` is taken by value so that data() yields writable pointers that stay alive for the
// whole call. argv gets a trailing null that argc leaves out: {"Zorvan", "--from-test"} gives argc
// 2 and three pointers.
Loaded load(const std::optional<fs::path>& half, std::vector<std::string> arguments) {
  TempFolder folder;
  const fs::path errors = folder / "errors";
  // Each call creates a new TempFolder, so the error file starts empty and no case can read
  // another case's message.
  const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  Loaded loaded;
  // `half` may be std::nullopt. The last test uses that for the case where the running
  // executable's path cannot be read.
  loaded.status = runDesktopHalf(half, static_cast<int>(arguments.size()), argv.data(), fd);
  ::close(fd);
  // The file is read only after the descriptor is closed, so all that was written to it is in the
  // file.
  loaded.errors = readFile(errors);
  return loaded;
}

// The entry gets the arguments as given, and its own return value, 42, comes back as the status,
// with nothing on the error descriptor.
TEST(DesktopHalf, RunsTheEntryWithTheProgramsArgumentsAndReturnsItsStatus) {
  const Loaded loaded = load(kEntryHalf, {"Zorvan", "--from-test"});
  EXPECT_EQ(loaded.status, 42);
  EXPECT_EQ(loaded.errors, "");
}

TEST(DesktopHalf, AHalfThatCannotBeLoadedIsOneLineThatNamesItAndStatusOne) {
  TempFolder folder;
  // The whole library is read into memory so that its first half can be written out below as a
  // truncated copy.
  const std::string library = readFile(kEntryHalf);
  // Headers whole, segments missing: what an interrupted copy leaves, and what the loader would
  // fault on rather than report.
  const fs::path cut = folder.write("cut.so", library.substr(0, library.size() / 2));
  // A text file with a .so name: the loader's message for it only has to start with the path and
  // ": ".
  const fs::path text = folder.write("text.so", "not a library\n");
  // This path is never created, so opening it fails.
  const fs::path missing = folder / "missing.so";
  const struct {
    const char* name;
    std::optional<fs::path> half;
    std::string says;
  } cases[] = {
      {"no file", missing, missing.string() + ": cannot open shared object file"},
      {"not a library", text, text.string() + ": "},
      {"cut short", cut, cut.string() + ": the file is cut short"},
      {"no entry", kNoEntryHalf, "undefined symbol: zorvan_desktop_main"},
      {"no path of the running executable", std::nullopt, "path cannot be read"},
  };
  // Every failure must begin with this fixed text, then carry the loader's reason.
  const std::string prefix = "Zorvan: cannot load the menu-bar application: ";
  for (const auto& c : cases) {
    const Loaded loaded = load(c.half, {"Zorvan"});
    EXPECT_EQ(loaded.status, kExitNoDesktopHalf) << c.name;
    EXPECT_EQ(loaded.errors.substr(0, prefix.size()), prefix) << c.name;
    // find rather than equality, because the loader's wording can surround the expected fragment.
    EXPECT_NE(loaded.errors.find(c.says), std::string::npos) << c.name << ": " << loaded.errors;
    // Exactly one newline, and it must be the last character, so each failure is a single complete
    // line.
    EXPECT_EQ(std::count(loaded.errors.begin(), loaded.errors.end(), '\n'), 1) << c.name;
    EXPECT_EQ(loaded.errors.back(), '\n') << c.name;
  }
}

}  // namespace
}  // namespace zorvan::desktop
