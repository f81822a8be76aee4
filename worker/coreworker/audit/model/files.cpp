#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zorvan::worker {

FileError fileErrorOf(int errnoValue) {
  switch (errnoValue) {
    case EACCES:
    case EPERM:
      return FileError::denied;
    case ENOENT:
      return FileError::notExist;
    case ELOOP:
      return FileError::loop;
    // open() answers these for sockets and device nodes: something that is there, but no file.
    case ENXIO:
    case ENODEV:
      return FileError::notRegular;
    default:
      return FileError::other;
  }
}

Result<OpenFile, FileError> openRegular(const std::string& path) {
  // O_NONBLOCK keeps a FIFO without a writer from holding us in open(); O_NOFOLLOW turns a final
  // symbolic link into ELOOP instead of reading whatever it points at.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return Result<OpenFile, FileError>::failure(fileErrorOf(errno));
  OpenFile file;
  if (::fstat(fd.get(), &file.facts) != 0) {
    return Result<OpenFile, FileError>::failure(fileErrorOf(errno));
  }
  if (!S_ISREG(file.facts.st_mode))
    return Result<OpenFile, FileError>::failure(FileError::notRegular);
  file.fd = std::move(fd);
  return file;
}

Result<std::string, FileError> readFile(const std::string& path) {
  using R = Result<std::string, FileError>;
  auto opened = openRegular(path);
  if (!opened) return R::failure(opened.error());
  const long long size = opened->facts.st_size;
  if (size > kFileCap) return R::failure(FileError::overLimit);

  // One byte past the cap tells a file that grew while we read it from one that is exactly full.
  constexpr std::size_t kMost = static_cast<std::size_t>(kFileCap) + 1;
  constexpr std::size_t kChunk = 64 * 1024;
  std::string bytes;
  bytes.reserve(std::min(kMost, static_cast<std::size_t>(size > 0 ? size : 0) + 1));
  while (bytes.size() < kMost) {
    const std::size_t have = bytes.size();
    const std::size_t want = std::min(kChunk, kMost - have);
    bytes.resize(have + want);
    const ssize_t n = ::read(opened->fd.get(), bytes.data() + have, want);
    if (n < 0) {
      bytes.resize(have);
      if (errno == EINTR) continue;
      return R::failure(fileErrorOf(errno));
    }
    bytes.resize(have + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  if (bytes.size() >= kMost) return R::failure(FileError::overLimit);
  return bytes;
}

Status readError(Probe& probe, FileError error) {
  probe.errors += 1;
  switch (error) {
    case FileError::denied:
      probe.count("read_denied");
      return Status::denied;
    case FileError::notExist:
      probe.count("files_missing");
      return Status::missing;
    case FileError::overLimit:
      probe.count("truncated");
      return Status::limit;
    case FileError::notRegular:
    case FileError::loop:
      probe.count("not_regular");
      return Status::format;
    case FileError::other:
      break;
  }
  probe.count("stat_failed");
  return Status::error;
}

void fail(Probe& probe, FileError error) { probe.status = readError(probe, error); }

}  // namespace zorvan::worker
