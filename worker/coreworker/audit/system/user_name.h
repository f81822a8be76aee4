// The account name of the user the worker runs as. The worker's environment holds only HOME and
// LANG, so the name comes from the password database by user id.
#pragma once

#include <string>
#include <string_view>

namespace zorvan::worker {

// True for names that are safe as one path element: ^[a-zA-Z0-9_+.-]{1,240}$ and neither "." nor
// "..", which would name the folder itself or its parent.
bool usableAccountName(std::string_view name);

// The current user's account name, or "" when it cannot be found or is not usable.
std::string currentAccountName();

}  // namespace zorvan::worker
