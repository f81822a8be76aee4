// A private scratch folder for one test, removed with everything in it when the test ends, and
// the two ways tests put bytes into files and take them out.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zorvan::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvan-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  // Writes a file (replacing one of that name) and gives it `mode`.
  std::filesystem::path write(const std::string& name, std::string_view bytes,
                              mode_t mode = 0644) const;

 private:
  std::filesystem::path m_path;
};

// Writes `bytes` to `file` (replacing it), making missing folders on the way.
inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Copied buffer by buffer: one character at a time, a file of tens of MiB takes seconds under the
// sanitizers.
inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

inline std::filesystem::path TempFolder::write(const std::string& name, std::string_view bytes,
                                               mode_t mode) const {
  const std::filesystem::path file = m_path / name;
  writeFile(file, bytes);
  ::chmod(file.c_str(), mode);
  return file;
}

}  // namespace zorvan::testing
