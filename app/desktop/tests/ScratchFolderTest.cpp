/*
 * Checks ScratchFolder::make, which creates a fresh folder under a root, by default the system
 * temporary folder taken from TMPDIR. The folder is deleted with its contents when the object
 * goes, or earlier through remove(). A root that cannot hold it gives back the platform's errno
 * value.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <regex>

#include "app/desktop/ScratchFolder.h"
#include "base/testing/TempFolder.h"

namespace zorvan::desktop {
namespace {

namespace fs = std::filesystem;

TEST(ScratchFolder, IsAPrivateFolderNamedByAFreshUuidAndGoesWithItsContent) {
  zorvan::testing::TempFolder root;
  fs::path first;
  {
    auto folder = ScratchFolder::make(root.path());
    ASSERT_TRUE(folder) << folder.error().message();
    first = folder->path();
    EXPECT_EQ(first.parent_path(), root.path());
    // The name must be an uppercase version-4 UUID: the third group starts with 4 and the fourth
    // with 8, 9, A or B.
    EXPECT_TRUE(
        std::regex_match(first.filename().string(),
                         std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-"
                                    "[0-9A-F]{12}")))
        << first;
    struct stat facts {};
    ASSERT_EQ(::lstat(first.c_str(), &facts), 0);
    EXPECT_TRUE(S_ISDIR(facts.st_mode));
    // Only the owner may read, write or enter the folder: mode 0700 with no special bits.
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
    // A nested file, so that the later removal must delete a non-empty tree.
    zorvan::testing::writeFile(first / "history" / "history.sqlite", "x");

    auto second = ScratchFolder::make(root.path());
    ASSERT_TRUE(second);
    const fs::path secondPath = second->path();
    EXPECT_NE(secondPath, first);
    // Removing one folder early leaves the other in place.
    second->remove();
    EXPECT_FALSE(fs::exists(secondPath));
    EXPECT_TRUE(fs::exists(first));
  }
  // When the scope ends, the first folder is deleted with its nested history file, leaving the
  // root empty.
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(ScratchFolder, ARootThatIsNoFolderIsThePlatformError) {
  zorvan::testing::TempFolder root;
  const fs::path file = root.write("file", "x");
  const struct {
    fs::path root;
    int error;
  } cases[] = {{file, ENOTDIR}, {root / "missing", ENOENT}};
  for (const auto& c : cases) {
    const auto folder = ScratchFolder::make(c.root);
    ASSERT_FALSE(folder) << c.root;
    EXPECT_EQ(folder.error().value(), c.error) << c.root;
  }
}

TEST(ScratchFolder, TheSystemTemporaryFolderComesFromTmpdir) {
  zorvan::testing::TempFolder root;
  const fs::path file = root.write("file", "x");
  const char* saved = std::getenv("TMPDIR");
  const std::string previous = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", root.path().c_str(), 1);
  auto folder = ScratchFolder::make();
  ::setenv("TMPDIR", file.c_str(), 1);
  const auto refused = ScratchFolder::make();
  // TMPDIR is restored before any assertion can return early, so a failure does not leak the
  // changed variable into later tests.
  if (saved != nullptr) {
    ::setenv("TMPDIR", previous.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->path().parent_path(), root.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().value(), ENOTDIR);
}

}  // namespace
}  // namespace zorvan::desktop
