#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempFolder.h"

namespace zorvan::base {
namespace {

using zorvan::testing::TempFolder;

std::error_code errc(int value) { return {value, std::generic_category()}; }

mode_t modeOf(const std::filesystem::path& path) {
  struct stat facts {};
  EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
  return facts.st_mode & 07777;
}

// Runs `body` with the process's umask set to `mask`, then restores it.
template <typename Body>
void withUmask(mode_t mask, Body body) {
  const mode_t previous = ::umask(mask);
  body();
  ::umask(previous);
}

TEST(Files, ReadsOnlyRegularFilesWithinTheCapAndNeverThroughALink) {
  TempFolder folder;
  folder.write("four", "1234");
  ::symlink((folder / "four").c_str(), (folder / "link").c_str());
  ::mkfifo((folder / "fifo").c_str(), 0600);  // no writer: must not block
  std::filesystem::create_directory(folder / "folder");

  struct Case {
    std::string name;
    std::size_t cap;
    LinkRule links;
    std::string bytes;  // when read
    int error;          // else
  };
  const std::vector<Case> cases = {
      {"four", 4, LinkRule::refuse, "1234", 0},     {"four", 3, LinkRule::refuse, "", EFBIG},
      {"link", 4, LinkRule::refuse, "", ELOOP},     {"link", 4, LinkRule::follow, "1234", 0},
      {"fifo", 4, LinkRule::refuse, "", ENODEV},    {"folder", 4, LinkRule::refuse, "", ENODEV},
      {"missing", 4, LinkRule::refuse, "", ENOENT},
  };
  for (const Case& c : cases) {
    const auto read = readRegularFile(folder / c.name, c.cap, c.links);
    if (c.error == 0) {
      ASSERT_TRUE(read.ok()) << c.name << " " << read.error().message();
      EXPECT_EQ(*read, c.bytes) << c.name;
    } else {
      ASSERT_FALSE(read.ok()) << c.name;
      EXPECT_EQ(read.error(), errc(c.error)) << c.name << " " << read.error().message();
    }
  }
}

TEST(Files, ReadsFilesThatReportNoSizeToTheirEndAndCatchesGrowthPastTheCap) {
  // A /proc file says 0 bytes and has content.
  const auto status = readRegularFile("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status.ok());
  EXPECT_NE(status->find("Pid:"), std::string::npos);

  TempFolder folder;
  folder.write("five", "12345");
  auto opened = openRegularFile(folder / "five");
  ASSERT_TRUE(opened.ok());
  // The size seen at opening does not limit the read: what is there past the cap is found.
  EXPECT_EQ(readToEnd(opened->fd.get(), 4).error(), errc(EFBIG));
}

TEST(Files, WritesAtomicallyWithExactlyTheModeAskedFor) {
  TempFolder folder;
  const auto file = folder / "settings.json";
  withUmask(0077, [&] { ASSERT_FALSE(writeFileAtomically(file, "first", 0640)); });
  EXPECT_EQ(modeOf(file), 0640u);  // the umask did not take the group's read bit
  withUmask(0022, [&] { ASSERT_FALSE(writeFileAtomically(file, "second")); });
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(*readRegularFile(file, 100), "second");

  withUmask(0027, [&] {
    ASSERT_FALSE(writeFileAtomically(folder / "public", "x", 0666, ModeRule::underUmask));
  });
  EXPECT_EQ(modeOf(folder / "public"), 0640u);

  // Nothing but the two files: no temporary left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 2u);
}

TEST(Files, AtomicWriteReplacesALinkInsteadOfFollowingItAndFailsWithoutTrace) {
  TempFolder folder;
  folder.write("target", "keep");
  ::symlink((folder / "target").c_str(), (folder / "document").c_str());
  ASSERT_FALSE(writeFileAtomically(folder / "document", "new"));
  EXPECT_EQ(*readRegularFile(folder / "target", 100), "keep");
  EXPECT_EQ(*readRegularFile(folder / "document", 100), "new");

  // A folder that is not there: the error of the first step, and nothing written anywhere.
  EXPECT_EQ(writeFileAtomically(folder / "absent" / "file", "x"), errc(ENOENT));
  // A folder in the file's place: the rename fails and the temporary file is removed.
  std::filesystem::create_directory(folder / "taken");
  folder.write("taken/inside", "");
  EXPECT_TRUE(writeFileAtomically(folder / "taken", "x"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 3u);  // target, document, taken
}

TEST(Files, MakesPrivateFoldersAndChecksWhoseTheyAre) {
  TempFolder folder;
  withUmask(0022, [&] { ASSERT_FALSE(makeFolders(folder / "a" / "b" / "c")); });
  EXPECT_EQ(modeOf(folder / "a"), 0700u);
  EXPECT_EQ(modeOf(folder / "a" / "b" / "c"), 0700u);
  EXPECT_FALSE(makeFolders(folder / "a" / "b"));  // there already
  EXPECT_FALSE(checkOwnedFolder(folder / "a" / "b"));

  folder.write("file", "");
  EXPECT_EQ(makeFolders(folder / "file"), errc(EEXIST));
  EXPECT_EQ(makeFolders(folder / "file" / "below"), errc(ENOTDIR));
  EXPECT_EQ(checkOwnedFolder(folder / "file"), errc(ENOTDIR));
  ::symlink((folder / "a").c_str(), (folder / "link").c_str());
  EXPECT_EQ(checkOwnedFolder(folder / "link"), errc(ELOOP));
  EXPECT_EQ(openOwnedFolder(folder / "link").error(), errc(ELOOP));
  ASSERT_TRUE(openOwnedFolder(folder / "a").ok());

  if (::geteuid() == 0) {  // only root can give a folder away
    std::filesystem::create_directory(folder / "foreign");
    ASSERT_EQ(::chown((folder / "foreign").c_str(), 4242, 4242), 0);
    EXPECT_EQ(checkOwnedFolder(folder / "foreign"), errc(EPERM));
    EXPECT_EQ(openOwnedFolder(folder / "foreign").error(), errc(EPERM));
  }
}

TEST(Files, PrivateFilesAreCreated0600AndNeverOpenedThroughALink) {
  TempFolder folder;
  withUmask(0, [&] {
    auto created = openPrivateFile(folder / "log", O_WRONLY | O_APPEND);
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(created->facts.st_mode & 07777, 0600u);
    EXPECT_TRUE(isPrivateFile(created->facts, ::geteuid()));
  });
  folder.write("wide", "", 0644);
  auto existing = openPrivateFile(folder / "wide", O_RDONLY);
  ASSERT_TRUE(existing.ok());
  EXPECT_EQ(existing->facts.st_mode & 07777, 0644u);  // the caller decides what to do with it

  ::symlink((folder / "log").c_str(), (folder / "link").c_str());
  EXPECT_EQ(openPrivateFile(folder / "link", O_RDONLY).error(), errc(ELOOP));
  ::symlink((folder / "nowhere").c_str(), (folder / "dangling").c_str());
  EXPECT_EQ(openPrivateFile(folder / "dangling", O_RDONLY).error(), errc(ELOOP));
  EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));

  auto byFolder = openOwnedFolder(folder.path());
  ASSERT_TRUE(byFolder.ok());
  EXPECT_TRUE(openPrivateFile("relative", O_RDWR, byFolder->get()).ok());
  EXPECT_TRUE(std::filesystem::exists(folder / "relative"));

  ::link((folder / "log").c_str(), (folder / "second").c_str());
  auto linked = openPrivateFile(folder / "log", O_RDONLY);
  ASSERT_TRUE(linked.ok());
  EXPECT_FALSE(isPrivateFile(linked->facts, ::geteuid()));
  EXPECT_FALSE(isPrivateFile(existing->facts, ::geteuid() + 1));
}

}  // namespace
}  // namespace zorvan::base
