#include "worker/coreworker/audit/model/files.h"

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
    case EFBIG:
      return FileError::overLimit;
    // open() answers these for sockets and device nodes: something that is there, but no file.
    case ENXIO:
    case ENODEV:
      return FileError::notRegular;
    default:
      return FileError::other;
  }
}

base::Result<OpenFile, FileError> openRegular(const std::string& path) {
  auto opened = base::openRegularFile(path);
  if (!opened) return base::failure(fileErrorOf(opened.error().value()));
  return std::move(*opened);
}

base::Result<std::string, FileError> readFile(const std::string& path) {
  auto file = openRegular(path);
  if (!file) return base::failure(file.error());
  const auto size = static_cast<std::size_t>(std::max<off_t>(file->facts.st_size, 0));
  if (size > static_cast<std::size_t>(kFileCap)) return base::failure(FileError::overLimit);
  // The size the file reports is read into a buffer of exactly that size, and one small read
  // tells whether the file ended there: a scan reads thousands of small files, and a buffer
  // grown in large zeroed steps costs more than reading them.
  std::string bytes(size, '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = ::read(file->fd.get(), bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::failure(fileErrorOf(errno));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(have);
  if (have < size) return bytes;  // the file shrank while it was read
  char more[512];
  ssize_t n = 0;
  do {
    n = ::read(file->fd.get(), more, sizeof more);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return base::failure(fileErrorOf(errno));
  if (n == 0) return bytes;
  // The file grew while it was read: the rest, up to the cap.
  bytes.append(more, static_cast<std::size_t>(n));
  if (bytes.size() > static_cast<std::size_t>(kFileCap)) return base::failure(FileError::overLimit);
  auto rest = base::readToEnd(file->fd.get(), static_cast<std::size_t>(kFileCap) - bytes.size());
  if (!rest) return base::failure(fileErrorOf(rest.error().value()));
  bytes += *rest;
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
