// Listing a folder the way the probes need it: every entry once, in ascending byte order of its
// name, with whether the entry itself (not what a link points at) is a folder.
#pragma once

#include <string>
#include <vector>

#include "base/Result.h"
#include "worker/coreworker/audit/model/files.h"

namespace zorvan::worker {

struct DirEntry {
  std::string name;
  bool isFolder = false;  // by lstat: a symbolic link to a folder is not a folder
  bool operator==(const DirEntry&) const = default;
};

// The entries of `path` without "." and "..". The folder itself is reached following links.
// Errors are the file errors of files.h (a path that is no folder is `other`).
base::Result<std::vector<DirEntry>, FileError> listFolder(const std::string& path);

}  // namespace zorvan::worker
