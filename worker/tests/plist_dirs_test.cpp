#include "worker/coreworker/audit/system/plist_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

const std::string kPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
    "<string>x</string></dict></plist>\n";

struct Visit {
  std::string key;
  std::string label;
};

std::vector<Visit> readAll(Probe& probe, const std::vector<std::string>& folders) {
  std::vector<Visit> seen;
  plistDirs(probe, folders, [&](const std::string& key, const std::string& label, const Dict&) {
    seen.push_back({key, label});
  });
  return seen;
}

TEST(PlistDirs, VisitsPropertyListsInNameOrderAcrossFolders) {
  TempDir root;
  std::filesystem::create_directories(root / "a/sub.plist");  // a folder, never read
  std::filesystem::create_directories(root / "b");
  root.write("a/b.plist", kPlist);
  root.write("a/B.plist", kPlist);
  root.write("a/a.plist", kPlist);
  root.write("a/notes.txt", "x");
  root.write("a/upper.PLIST", kPlist);  // the suffix is matched with its letter case
  root.write("b/c.plist", kPlist);

  Probe probe;
  const auto seen = readAll(probe, {root / "a", root / "missing", root / "b"});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].key, "0/B.plist");
  EXPECT_EQ(seen[1].key, "0/a.plist");
  EXPECT_EQ(seen[2].key, "0/b.plist");
  EXPECT_EQ(seen[3].key, "2/c.plist");
  EXPECT_EQ(seen[3].label, "c");
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.errors, 0);
  EXPECT_EQ(probe.read, 4);
  EXPECT_EQ(probe.bytes, static_cast<std::int64_t>(4 * kPlist.size()));
  EXPECT_EQ(probe.counters.at("paths_checked"), 3);
  EXPECT_EQ(probe.counters.at("files_checked"), 4);
  EXPECT_EQ(probe.counters.at("files_missing"), 1);
}

TEST(PlistDirs, CountsUnreadableFilesAndEndsPartial) {
  TempDir root;
  root.write("good.plist", kPlist);
  root.write("broken.plist", "<plist><dict><key>x</key>");
  root.write("list.plist", "<plist version=\"1.0\"><array/></plist>");
  std::filesystem::create_symlink(root / "good.plist", root / "link.plist");

  Probe probe;
  const auto seen = readAll(probe, {root.path()});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].label, "good");
  EXPECT_EQ(probe.status, Status::partial);
  EXPECT_EQ(probe.errors, 3);
  EXPECT_EQ(probe.counters.at("decode_failed"), 2);
  EXPECT_EQ(probe.counters.at("not_regular"), 1);  // the link is not followed
  EXPECT_EQ(probe.counters.at("files_checked"), 4);
}

TEST(PlistDirs, StopsAtAThousandFiles) {
  TempDir root;
  for (int i = 0; i < 1001; ++i) root.write("f" + std::to_string(1000 + i) + ".plist", kPlist);
  Probe probe;
  const auto seen = readAll(probe, {root.path(), root.path()});
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_EQ(probe.status, Status::limit);
  EXPECT_EQ(probe.counters.at("paths_checked"), 1);  // the second folder is never reached
}

TEST(PlistDirs, StopsAfterThirtyTwoMebibytes) {
  TempDir root;
  const std::string big(16 * 1024 * 1024, 'x');  // undecodable, but read and counted
  root.write("a.plist", big);
  root.write("b.plist", big);
  root.write("c.plist", kPlist);
  Probe probe;
  const auto seen = readAll(probe, {root.path()});
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(probe.status, Status::limit);
  EXPECT_EQ(probe.bytes, 32 * 1024 * 1024);
  EXPECT_EQ(probe.counters.at("files_checked"), 2);
}

TEST(PlistDirs, AFileInPlaceOfAFolderIsAnError) {
  TempDir root;
  root.write("plain", "x");
  Probe probe;
  readAll(probe, {root / "plain"});
  EXPECT_EQ(probe.status, Status::partial);
  EXPECT_EQ(probe.errors, 1);
  EXPECT_FALSE(probe.counters.contains("files_missing"));
}

}  // namespace
}  // namespace zorvan::worker
