#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>

#include "app/settings/logic/FolderOpening.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/shell/testing/MemoryUrlOpener.h"

namespace zorvan::settings {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class FolderOpening : public ::testing::Test {
 protected:
  // A usual umask, which would leave new folders readable by everyone.
  void SetUp() override { m_umask = ::umask(022); }
  void TearDown() override { ::umask(m_umask); }

  QUrl opened(const fs::path& folder) {
    return QUrl::fromLocalFile(QString::fromStdString(folder.string()));
  }

  QTemporaryDir m_root;
  fs::path m_base{m_root.path().toStdString()};
  shell::MemoryUrlOpener m_opener;
  mode_t m_umask = 0;
};

TEST_F(FolderOpening, MakesMissingFolderAndParentsPrivateThenOpens) {
  const fs::path folder = m_base / "Library" / "Application Support" / "zorvan";
  EXPECT_FALSE(makeAndOpenFolder(folder, m_opener));
  for (const fs::path& made :
       {m_base / "Library", m_base / "Library" / "Application Support", folder}) {
    EXPECT_EQ(modeOf(made), 0700) << made;
  }
  EXPECT_EQ(m_opener.opened(), QList<QUrl>{opened(folder)});
}

TEST_F(FolderOpening, LeavesAnExistingFolderAsItIs) {
  const fs::path folder = m_base / "logs";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_FALSE(makeAndOpenFolder(folder, m_opener));
  EXPECT_EQ(modeOf(folder), 0755);
  EXPECT_EQ(m_opener.opened(), QList<QUrl>{opened(folder)});
}

TEST_F(FolderOpening, StillOpensWhenAFileBlocksTheFolder) {
  const fs::path blocker = m_base / "zorvan";
  std::ofstream(blocker) << "not a folder";
  for (const fs::path& folder : {blocker, blocker / "logs"}) {
    EXPECT_TRUE(makeAndOpenFolder(folder, m_opener)) << folder;
  }
  EXPECT_EQ(m_opener.opened(), (QList<QUrl>{opened(blocker), opened(blocker / "logs")}));
  EXPECT_TRUE(fs::is_regular_file(blocker));
}

}  // namespace
}  // namespace zorvan::settings
