#pragma once

#include <filesystem>

namespace zorvan::contracts {

// The current user's home folder: $HOME when it is set and absolute, else the password database's
// entry for the real user id, else "/" (so derived paths stay absolute and never fall back to the
// current folder).
std::filesystem::path userHomeDirectory();

}  // namespace zorvan::contracts
