#include "worker/coreworker/audit/model/files.h"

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
  auto bytes = base::readRegularFile(path, static_cast<std::size_t>(kFileCap));
  if (!bytes) return base::failure(fileErrorOf(bytes.error().value()));
  return std::move(*bytes);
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
