#include "worker/coreworker/audit/system/dir_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace zorvan::worker {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

base::Result<std::vector<DirEntry>, FileError> listFolder(const std::string& path) {
  using R = base::Result<std::vector<DirEntry>, FileError>;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return R::failure(fileErrorOf(errno));
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    const int saved = errno;
    ::close(fd);
    return R::failure(fileErrorOf(saved));
  }

  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return R::failure(fileErrorOf(errno));
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      // Some file systems do not fill d_type; ask without following a link.
      struct stat facts {};
      isFolder = ::fstatat(::dirfd(dir.get()), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISDIR(facts.st_mode);
    }
    entries.push_back(DirEntry{name, isFolder});
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace zorvan::worker
