// Reading system files: never following a final symbolic link, never blocking on a FIFO, never
// holding more than 16 MiB.
#pragma once

#include <string>

#include "base/Files.h"
#include "base/Result.h"
#include "worker/coreworker/audit/model/probe.h"

namespace zorvan::worker {

inline constexpr long long kFileCap = 16 * 1024 * 1024;

enum class FileError {
  denied,      // EACCES / EPERM
  notExist,    // ENOENT
  overLimit,   // larger than 16 MiB, or grew past it while read
  notRegular,  // a directory, device, FIFO...
  loop,        // ELOOP: a symbolic link in the last element
  other,
};

// The file error an errno value from open, stat or read stands for; base's file helpers report
// "not a regular file" as ENODEV and "over the cap" as EFBIG.
FileError fileErrorOf(int errnoValue);

using OpenFile = base::OpenedFile;

// Opens read-only and non-blocking without following a symbolic link in the last element (that
// fails as `loop`); anything but a regular file is `notRegular`.
base::Result<OpenFile, FileError> openRegular(const std::string& path);
// The whole file, through openRegular. A file larger than kFileCap is `overLimit` without being
// read, and so is one that grew past the cap while it was read. A failed read is `other`.
// The size from stat is only a hint: files that report 0 but have content are read to the end.
base::Result<std::string, FileError> readFile(const std::string& path);

// Counts the error on the record and names the status word it stands for.
Status readError(Probe& probe, FileError error);
// readError, and the word becomes the record's status.
void fail(Probe& probe, FileError error);

}  // namespace zorvan::worker
