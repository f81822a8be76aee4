// A private scratch folder for one test, removed with everything in it when the test ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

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
  std::filesystem::path write(const std::string& name, const std::string& bytes,
                              mode_t mode = 0644) const {
    const std::filesystem::path file = m_path / name;
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << bytes;
      if (!out) throw std::runtime_error("cannot write " + file.string());
    }
    ::chmod(file.c_str(), mode);
    return file;
  }

 private:
  std::filesystem::path m_path;
};

}  // namespace zorvan::testing
