#include "worker/coreworker/audit/model/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

using Counters = std::map<std::string, std::int64_t>;

void makeSized(const std::string& path, long long size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

void makeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);  // the socket file stays behind
}

TEST(ReadFile, ReturnsTheBytesExactly) {
  TempDir dir;
  const std::string bytes("plist\0with\xff\nbinary", 18);
  const auto r = readFile(dir.write("data", bytes));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, bytes);
}

TEST(ReadFile, ReadsToTheEndWhenTheSizeSaysNothing) {
  // Kernel files report size 0 and still have content.
  const auto r = readFile("/proc/self/status");
  ASSERT_TRUE(r.ok());
  EXPECT_NE(r->find("Name:"), std::string::npos);
}

TEST(ReadFile, SixteenMebibytesIsTheLargestFileRead) {
  TempDir dir;
  makeSized(dir / "full", kFileCap);
  makeSized(dir / "over", kFileCap + 1);
  const auto full = readFile(dir / "full");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->size(), static_cast<std::size_t>(kFileCap));
  const auto over = readFile(dir / "over");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), FileError::overLimit);
}

struct NotAFileCase {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // returns the path to read
  FileError error;
  Status status;
  const char* counter;
};

TEST(ReadFile, ClassifiesWhatIsNotAReadableFile) {
  const std::vector<NotAFileCase> cases = {
      {"missing", [](const TempDir& d) { return d / "absent"; }, FileError::notExist,
       Status::missing, "files_missing"},
      {"missing folder", [](const TempDir& d) { return d / "absent/file"; }, FileError::notExist,
       Status::missing, "files_missing"},
      {"directory",
       [](const TempDir& d) {
         std::filesystem::create_directory(d / "folder");
         return d / "folder";
       },
       FileError::notRegular, Status::format, "not_regular"},
      {"link to a file",
       [](const TempDir& d) {
         d.write("target", "secret");
         std::filesystem::create_symlink(d / "target", d / "link");
         return d / "link";
       },
       FileError::loop, Status::format, "not_regular"},
      {"dangling link",
       [](const TempDir& d) {
         std::filesystem::create_symlink(d / "nowhere", d / "link");
         return d / "link";
       },
       FileError::loop, Status::format, "not_regular"},
      // Without O_NONBLOCK, opening a FIFO nobody writes to would never return.
      {"fifo",
       [](const TempDir& d) {
         ::mkfifo((d / "fifo").c_str(), 0644);
         return d / "fifo";
       },
       FileError::notRegular, Status::format, "not_regular"},
      {"socket",
       [](const TempDir& d) {
         makeSocket(d / "sock");
         return d / "sock";
       },
       FileError::notRegular, Status::format, "not_regular"},
      {"device", [](const TempDir&) { return std::string("/dev/null"); }, FileError::notRegular,
       Status::format, "not_regular"},
      {"too large",
       [](const TempDir& d) {
         makeSized(d / "huge", 1ll << 32);  // sparse: nothing is written, and nothing is read
         return d / "huge";
       },
       FileError::overLimit, Status::limit, "truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto r = readFile(c.make(dir));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);

    Probe probe;
    fail(probe, r.error());
    EXPECT_EQ(probe.status, c.status);
    EXPECT_EQ(probe.errors, 1);
    EXPECT_EQ(probe.counters, (Counters{{c.counter, 1}}));
  }
}

TEST(OpenRegular, GivesTheOpenFileAndItsFacts) {
  TempDir dir;
  const auto r = openRegular(dir.write("file", "12345"));
  ASSERT_TRUE(r.ok());
  EXPECT_GE(r->fd.get(), 0);
  EXPECT_EQ(r->facts.st_size, 5);
  EXPECT_TRUE(S_ISREG(r->facts.st_mode));
  EXPECT_TRUE(::fcntl(r->fd.get(), F_GETFD) & FD_CLOEXEC);
}

TEST(ReadFile, UnreadableFileIsDenied) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string path = dir.write("private", "secret", 0000);
  // File modes do not stop root, so the read happens in a child that gives up root first.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
          std::_Exit(2);
        }
        const auto r = readFile(path);
        std::_Exit(!r.ok() && r.error() == FileError::denied ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  Probe probe;
  EXPECT_EQ(readError(probe, FileError::denied), Status::denied);
  EXPECT_EQ(probe.counters, (Counters{{"read_denied", 1}}));
}

TEST(ReadError, CountsEveryErrorAndLeavesTheStatusToTheCaller) {
  Probe probe;
  probe.status = Status::partial;
  EXPECT_EQ(readError(probe, FileError::other), Status::error);
  EXPECT_EQ(readError(probe, FileError::other), Status::error);
  EXPECT_EQ(readError(probe, FileError::notExist), Status::missing);
  EXPECT_EQ(probe.status, Status::partial);
  EXPECT_EQ(probe.errors, 3);
  EXPECT_EQ(probe.counters, (Counters{{"files_missing", 1}, {"stat_failed", 2}}));

  fail(probe, FileError::overLimit);
  EXPECT_EQ(probe.status, Status::limit);
  EXPECT_EQ(probe.errors, 4);
}

}  // namespace
}  // namespace zorvan::worker
