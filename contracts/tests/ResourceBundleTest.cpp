#include <gtest/gtest.h>

#include <atomic>

#include "base/testing/TempFolder.h"
#include "contracts/ResourceBundle.h"

namespace zorvan::contracts {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

TEST(ResourceBundle, SearchesOnlyBesideTheExecutableInOrder) {
  EXPECT_EQ(bundleSearchFolders("/opt/Zorvan.app/Contents/MacOS/Zorvan"),
            (std::vector<fs::path>{"/opt/Zorvan.app/Contents/MacOS",
                                   "/opt/Zorvan.app/Contents/Resources", "/opt"}));
  const auto self = runningExecutable();
  ASSERT_TRUE(self);
  EXPECT_TRUE(self->is_absolute());
  EXPECT_EQ(self->filename(), "contracts_tests");
}

TEST(ResourceBundle, TakesTheFirstCandidateThatHoldsTheBundle) {
  TempFolder folder;
  const fs::path first = folder.path() / "first";
  const fs::path second = folder.path() / "second";
  fs::create_directories(first);
  fs::create_directories(second / "Name.bundle");
  testing::writeFile(second / "Name.bundle" / "Audit.txt", "x");
  fs::create_directories(folder.path() / "third" / "Name.bundle");

  const ResourceBundle fallback = *ResourceBundle::open(folder.path());
  const ResourceBundle found =
      findResourceBundle("Name", {first, second, folder.path() / "third"}, fallback);
  EXPECT_EQ(found.folder(), second / "Name.bundle");
  EXPECT_EQ(found.resource("Audit", "txt"), second / "Name.bundle" / "Audit.txt");
  EXPECT_FALSE(found.resource("Product", "json"));
  EXPECT_EQ(findResourceBundle("Other", {first, second}, fallback), fallback);
}

TEST(ResourceBundle, CacheSearchesEachNameOnce) {
  std::atomic<int> searches = 0;
  ResourceBundleCache cache([&searches](std::string_view) {
    ++searches;
    return ResourceBundle::main();
  });
  const ResourceBundle a = cache.get("Zorvan_ZorvanContracts");
  const ResourceBundle b = cache.get("Zorvan_ZorvanContracts");
  EXPECT_EQ(a, b);
  EXPECT_EQ(searches, 1);
  cache.get("Other");
  EXPECT_EQ(searches, 2);
}

}  // namespace
}  // namespace zorvan::contracts
