// The throwaway data folder of one headless run: the system's temporary folder plus a fresh random
// UUID, made by this process with mode 0700.
//
// A name that already exists draws a new UUID (up to kAttempts times, then EEXIST), so the run
// never adopts a folder someone else made or planted. Errors are the platform's error numbers:
// a temporary folder that is missing or not a folder (ENOENT, ENOTDIR), a refused mkdir, a failed
// random draw.
//
// The folder is removed with its content by remove() or, at the latest, by the destructor; a
// failure to remove it is ignored. Not thread-safe: one owner.
#pragma once

#include <filesystem>
#include <system_error>

#include "base/Result.h"

namespace zorvan::desktop {

class ScratchFolder {
 public:
  static constexpr int kAttempts = 8;

  // Under `root`: std::filesystem::temp_directory_path() (TMPDIR, else /tmp) for the real run.
  static base::Result<ScratchFolder, std::error_code> make(const std::filesystem::path& root);
  static base::Result<ScratchFolder, std::error_code> make();

  ScratchFolder(ScratchFolder&& other) noexcept;
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return m_path; }
  void remove();

 private:
  explicit ScratchFolder(std::filesystem::path path) : m_path(std::move(path)) {}
  std::filesystem::path m_path;
};

}  // namespace zorvan::desktop
