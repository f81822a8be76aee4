// The scratch folder of base/testing with the worker tests' path texts and a script maker.
#pragma once

#include <string>

#include "base/testing/TempFolder.h"

namespace zorvan::worker {

class TempDir {
 public:
  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  std::string write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
    return m_folder.write(name, bytes, mode).string();
  }

  // An executable /bin/sh script with the given body.
  std::string script(const std::string& name, const std::string& body) const {
    return write(name, "#!/bin/sh\n" + body + "\n", 0755);
  }

 private:
  zorvan::testing::TempFolder m_folder;
  std::string m_path = m_folder.path().string();
};

}  // namespace zorvan::worker
