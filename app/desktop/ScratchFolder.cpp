#include "app/desktop/ScratchFolder.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/Errno.h"
#include "base/Random.h"

namespace zorvan::desktop {

base::Result<ScratchFolder, std::error_code> ScratchFolder::make(
    const std::filesystem::path& root) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto name = base::randomUuid();
    if (!name) return base::failure(name.error());
    std::filesystem::path folder = root / *name;
    // mkdir itself is the test that the name was free: checking first would leave a window in
    // which another process could plant a folder or a link there.
    if (::mkdir(folder.c_str(), 0700) == 0) return ScratchFolder(std::move(folder));
    if (errno != EEXIST) return base::failure(base::lastError());
  }
  return base::failure(base::errorOf(EEXIST));
}

base::Result<ScratchFolder, std::error_code> ScratchFolder::make() {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::temp_directory_path(error);
  if (error) return base::failure(error);
  return make(root);
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept : m_path(std::move(other.m_path)) {
  other.m_path.clear();
}

ScratchFolder::~ScratchFolder() { remove(); }

void ScratchFolder::remove() {
  if (m_path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
  m_path.clear();
}

}  // namespace zorvan::desktop
