#include "worker/coreworker/audit/system/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace zorvan::worker {

bool usableAccountName(std::string_view name) {
  if (name.empty() || name.size() > 240 || name == "." || name == "..") return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '+' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string currentAccountName() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_name == nullptr) {
    return {};
  }
  std::string name = found->pw_name;
  return usableAccountName(name) ? name : std::string();
}

}  // namespace zorvan::worker
