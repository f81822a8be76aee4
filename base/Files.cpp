#include "base/Files.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "base/Errno.h"
#include "base/Random.h"
#include "base/Sha256.h"

namespace zorvan::base {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

Result<OpenedFile, std::error_code> checkedRegular(UniqueFd fd) {
  OpenedFile file;
  if (::fstat(fd.get(), &file.facts) != 0) return failure(lastError());
  if (!S_ISREG(file.facts.st_mode)) return failure(errorOf(ENODEV));
  file.fd = std::move(fd);
  return file;
}

bool isFolder(const std::filesystem::path& path) {
  struct stat facts {};
  return ::stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

std::error_code checkFolderFacts(const struct stat& facts) {
  if (S_ISLNK(facts.st_mode)) return errorOf(ELOOP);
  if (!S_ISDIR(facts.st_mode)) return errorOf(ENOTDIR);
  if (facts.st_uid != ::geteuid()) return errorOf(EPERM);
  return {};
}

}  // namespace

Result<OpenedFile, std::error_code> openRegularFile(const std::filesystem::path& file,
                                                    LinkRule links) {
  // O_NONBLOCK keeps a FIFO without a writer from holding the caller in open().
  const int noFollow = links == LinkRule::refuse ? O_NOFOLLOW : 0;
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
  if (!fd.valid()) return failure(lastError());
  return checkedRegular(std::move(fd));
}

Result<std::string, std::error_code> readToEnd(int fd, std::size_t cap, std::size_t sizeHint) {
  const std::size_t most = cap + 1;
  std::string bytes;
  bytes.reserve(std::min(most, sizeHint + 1));
  while (bytes.size() < most) {
    const std::size_t have = bytes.size();
    // The room already reserved (the hinted size and the one byte that shows the end) first, and
    // whole chunks only past it: growing by a chunk zeroes it, which costs a small file more
    // than reading it.
    const std::size_t room = bytes.capacity() > have ? bytes.capacity() - have : kReadChunk;
    const std::size_t want = std::min(room, most - have);
    bytes.resize(have + want);
    const ssize_t n = ::read(fd, bytes.data() + have, want);
    if (n < 0) {
      bytes.resize(have);
      if (errno == EINTR) continue;
      return failure(lastError());
    }
    bytes.resize(have + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  if (bytes.size() > cap) return failure(errorOf(EFBIG));
  return bytes;
}

Result<std::string, std::error_code> readRegularFile(const std::filesystem::path& file,
                                                     std::size_t cap, LinkRule links) {
  auto opened = openRegularFile(file, links);
  if (!opened) return failure(opened.error());
  const auto size = static_cast<std::uintmax_t>(std::max<off_t>(opened->facts.st_size, 0));
  if (size > cap) return failure(errorOf(EFBIG));
  return readToEnd(opened->fd.get(), cap, static_cast<std::size_t>(size));
}

std::error_code writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<OpenedFile, std::error_code> openPrivateFile(const std::filesystem::path& file,
                                                    int accessFlags, int folderFd) {
  UniqueFd fd(::openat(folderFd, file.c_str(),
                       accessFlags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd.valid()) return failure(lastError());
  return checkedRegular(std::move(fd));
}

bool isPrivateFile(const struct stat& facts, uid_t owner) {
  return S_ISREG(facts.st_mode) && facts.st_nlink == 1 && facts.st_uid == owner;
}

std::error_code writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    mode_t mode, ModeRule rule) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::array<std::uint8_t, 8> random{};
    if (const std::error_code error = randomBytes(random)) return error;
    const std::filesystem::path temporary =
        file.parent_path() / ("." + file.filename().string() + "." + hexEncode(random));
    UniqueFd fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return lastError();
    }
    std::error_code error;
    // A umask that took bits away is undone on the descriptor, never by a later chmod of the path.
    struct stat facts {};
    if (rule == ModeRule::exact &&
        (::fstat(fd.get(), &facts) != 0 ||
         ((facts.st_mode & 07777) != mode && ::fchmod(fd.get(), mode) != 0))) {
      error = lastError();
    }
    if (!error) error = writeAll(fd.get(), bytes);
    if (!error && ::fsync(fd.get()) != 0) error = lastError();
    if (fd.close() != 0 && !error) error = lastError();
    if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) error = lastError();
    if (error) ::unlink(temporary.c_str());
    return error;
  }
  return errorOf(EEXIST);
}

std::error_code makeFolders(const std::filesystem::path& folder, mode_t mode) {
  // The folder nearly always exists: one mkdir settles it, parents are walked only when something
  // is missing.
  if (::mkdir(folder.c_str(), mode) == 0) return {};
  if (errno == EEXIST) return isFolder(folder) ? std::error_code() : errorOf(EEXIST);
  if (errno != ENOENT) return lastError();
  const std::filesystem::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return errorOf(ENOENT);
  if (const std::error_code error = makeFolders(parent, mode)) return error;
  if (::mkdir(folder.c_str(), mode) == 0) return {};
  if (errno == EEXIST && isFolder(folder)) return {};
  return lastError();
}

std::error_code checkOwnedFolder(const std::filesystem::path& folder) {
  struct stat facts {};
  if (::lstat(folder.c_str(), &facts) != 0) return lastError();
  return checkFolderFacts(facts);
}

Result<UniqueFd, std::error_code> openOwnedFolder(const std::filesystem::path& folder) {
  // Without O_DIRECTORY, so that a link reads as ELOOP rather than ENOTDIR; O_NONBLOCK keeps a
  // FIFO in the folder's place from holding the caller.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return failure(lastError());
  struct stat facts {};
  if (::fstat(fd.get(), &facts) != 0) return failure(lastError());
  if (const std::error_code error = checkFolderFacts(facts)) return failure(error);
  return fd;
}

}  // namespace zorvan::base
