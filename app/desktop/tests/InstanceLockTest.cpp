/*
 * These tests cover the single-instance machinery. instanceFolder picks the folder.
 * InstanceLock::acquire creates it privately and takes a lock file there, or reports held
 * elsewhere or failed. ReopenListener listens on a Unix socket in the same folder, and sendReopen
 * reaches it. Tests use real folders, sockets and lock files, and check modes with lstat.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop/InstanceLock.h"
#include "base/Files.h"
#include "base/testing/TempFolder.h"

namespace zorvan::desktop {
namespace {

using namespace std::chrono_literals;

// lstat does not follow a link. The mask keeps the permission bits and the set-id and sticky bits,
// so 0700 compares exactly.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat facts {};
  EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
  return facts.st_mode & 07777;
}

// A peer that connects to the holder's socket and sends `bytes` (nothing when empty), keeping the
// connection open until it goes.
base::UniqueFd connectAndSend(const std::filesystem::path& folder, const std::string& bytes) {
  base::UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / kInstanceSocketName).string();
  // The copy includes the terminating null, so the socket path is a proper C string.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  if (!bytes.empty()) {
    // writeAll returns something false on success, so the expectation is that no error came back.
    EXPECT_FALSE(base::writeAll(peer.get(), bytes));
  }
  return peer;
}

// The runtime variable is used only when it is an absolute path; then the folder is its "zorvan"
// subfolder. Null, empty and relative values all fall back to the data folder.
TEST(InstanceLock, TheFolderIsTheRuntimeFolderOnlyWhenItIsAnAbsolutePath) {
  const std::filesystem::path data = "/home/u/Library/Application Support/zorvan";
  EXPECT_EQ(instanceFolder("/run/user/1000", data), "/run/user/1000/zorvan");
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "run/user/1000"}) {
    EXPECT_EQ(instanceFolder(unusable, data), data) << (unusable ? unusable : "(null)");
  }
}

TEST(InstanceLock, OneHolderAtATimeInAPrivateFolder) {
  zorvan::testing::TempFolder temp;
  // Two levels that do not exist yet: acquire must create them.
  const std::filesystem::path folder = temp / "run/zorvan";
  {
    const InstanceLock first = InstanceLock::acquire(folder);
    ASSERT_EQ(first.state(), InstanceLock::State::held) << first.error().message();
    // The folder is made owner-only (0700) and the lock file owner read-write (0600).
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / kInstanceLockName), 0600u);
    // flock belongs to the open file, so a second opening conflicts as another process would.
    const InstanceLock second = InstanceLock::acquire(folder);
    EXPECT_EQ(second.state(), InstanceLock::State::heldElsewhere);
  }
  // Both locks were destroyed at the end of the block, so a new acquire holds again.
  EXPECT_EQ(InstanceLock::acquire(folder).state(), InstanceLock::State::held);
}

TEST(InstanceLock, ALinkOrAFileInTheWayFailsInsteadOfBeingFollowed) {
  zorvan::testing::TempFolder temp;
  const std::filesystem::path linked = temp / "linked";
  // The folder copies temp's attributes, then its mode is replaced with owner-only, so that the
  // link inside is the only thing in the way.
  std::filesystem::create_directory(linked, temp.path());
  std::filesystem::permissions(linked, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  const std::filesystem::path target = temp.write("elsewhere", "keep");
  std::filesystem::create_symlink(target, linked / kInstanceLockName);
  const InstanceLock throughLink = InstanceLock::acquire(linked);
  EXPECT_EQ(throughLink.state(), InstanceLock::State::failed);
  // acquire does not follow the link; it fails with too_many_symbolic_link_levels and leaves the
  // target file untouched.
  EXPECT_EQ(throughLink.error(), std::errc::too_many_symbolic_link_levels);

  const std::filesystem::path notAFolder = temp.write("file", "x");
  // A regular file where the folder should be also fails.
  EXPECT_EQ(InstanceLock::acquire(notAFolder).state(), InstanceLock::State::failed);
}

TEST(ReopenListener, HearsTheReopenWordAndNothingElse) {
  zorvan::testing::TempFolder temp;
  auto listener = ReopenListener::listen(temp.path());
  ASSERT_TRUE(listener) << listener.error().message();
  // With no peer waiting, acceptReopen returns false at once instead of blocking.
  EXPECT_FALSE(listener->acceptReopen()) << "nobody waiting: false at once";

  // A zero timeout is enough when the listener is already there.
  EXPECT_TRUE(sendReopen(temp.path(), 0ms));
  EXPECT_TRUE(listener->acceptReopen());

  struct Case {
    std::string bytes;
    bool heard;
  };
  // Only the exact lowercase word, followed by the end of the connection, counts. A longer word,
  // another case, a prefix or 64 KiB of bytes are all refused.
  const std::vector<Case> cases = {
      {"reopen", true},
      {"reopenX", false},
      {"REOPEN", false},
      {"re", false},
      {std::string(1 << 16, 'r'), false},
  };
  for (const Case& c : cases) {
    connectAndSend(temp.path(), c.bytes);  // and closed at once: the message is complete
    EXPECT_EQ(listener->acceptReopen(), c.heard) << c.bytes.substr(0, 16);
  }
}

TEST(ReopenListener, APeerThatSaysNothingDoesNotHoldTheMainThread) {
  zorvan::testing::TempFolder temp;
  auto listener = ReopenListener::listen(temp.path());
  ASSERT_TRUE(listener);
  const base::UniqueFd silent = connectAndSend(temp.path(), "");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(listener->acceptReopen());
  // A peer that connects and sends nothing costs the listener at most kReadLimit, plus 500 ms of
  // slack for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, ReopenListener::kReadLimit + 500ms);
}

TEST(ReopenListener, ANewHolderReplacesTheSocketOfACrashedOne) {
  zorvan::testing::TempFolder temp;
  { ASSERT_TRUE(ReopenListener::listen(temp.path())); }
  ASSERT_TRUE(std::filesystem::exists(temp / kInstanceSocketName));
  EXPECT_FALSE(sendReopen(temp.path(), 100ms)) << "a socket file without a listener";
  // A new listen must take over the leftover socket path, and then receives a reopen request
  // again.
  auto listener = ReopenListener::listen(temp.path());
  ASSERT_TRUE(listener) << listener.error().message();
  EXPECT_TRUE(sendReopen(temp.path(), 0ms));
  EXPECT_TRUE(listener->acceptReopen());
}

}  // namespace
}  // namespace zorvan::desktop
