#pragma once

// The privacy pane's folder buttons: make the folder with its missing parents as private folders
// (0700, whatever the umask; an existing folder is left exactly as it is), then hand it to the
// opener as a file address — also when it could not be made, so the file manager shows what
// there is or reports the problem itself.
//
// Returns the creation's error (none when the folder was there or was made); the open is
// attempted in every case. Main thread only (the opener's rule).

#include <filesystem>
#include <system_error>

#include "app/shell/viewmodel/UrlOpener.h"

namespace zorvan::settings {

std::error_code makeAndOpenFolder(const std::filesystem::path& folder, shell::UrlOpener& opener);

}  // namespace zorvan::settings
