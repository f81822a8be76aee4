#include "app/settings/logic/FolderOpening.h"

#include <QFile>

#include "base/Files.h"

namespace zorvan::settings {

std::error_code makeAndOpenFolder(const std::filesystem::path& folder, shell::UrlOpener& opener) {
  const std::error_code made = base::makeFolders(folder, 0700);
  opener.open(QUrl::fromLocalFile(QFile::decodeName(folder.native().c_str())));
  return made;
}

}  // namespace zorvan::settings
