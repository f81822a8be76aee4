#pragma once

// The login item on Linux: an XDG autostart entry, "<autostart folder>/com.zorvan.app.desktop",
// that starts the running executable when the user logs in.
//
// Only an application run from its bundle ("<name>.app/Contents/MacOS/<program>") can be
// registered, as with the system service: elsewhere status() is `notFound` and both calls fail.
// status(): `enabled` when our entry is a regular file (a link there is not ours), is not hidden
// ("Hidden=true" or "X-GNOME-Autostart-enabled=false" in its [Desktop Entry] group) and its Exec
// line is exactly the one registerItem() writes for this executable; otherwise `notRegistered`.
// `requiresApproval` never occurs.
// registerItem(): the folder is made (0700 for what is made) and the entry written atomically
// with mode 0600; a link at the entry's name is replaced, never followed. Exec is the executable
// quoted and escaped by the Desktop Entry rules; a path with a control character cannot be
// written so and fails the call.
// unregisterItem(): removes our entry (a link there: the link itself); an absent entry is success.
// Nothing else in the folder is touched. Main thread only.

#include <filesystem>
#include <optional>
#include <string>

#include "app/shell/platform/LoginItemService.h"

namespace zorvan::shell {

class XdgAutostartService final : public LoginItemService {
 public:
  static constexpr const char* kEntryName = "com.zorvan.app.desktop";

  // `executable`: the running program with its links resolved; empty when unknown.
  XdgAutostartService(std::filesystem::path autostartFolder, std::filesystem::path executable);

  // <XDG_CONFIG_HOME or ~/.config>/autostart, under the same rule as the preferences' folder.
  static std::filesystem::path userAutostartFolder();

  // The Exec value (as stored in the file) that starts `executable`; nothing when a control
  // character makes that impossible.
  static std::optional<std::string> execValue(const std::filesystem::path& executable);

  std::filesystem::path entryFile() const { return m_folder / kEntryName; }

  LoginItemStatus status() const override;
  bool registerItem() override;
  bool unregisterItem() override;

 private:
  std::filesystem::path m_folder;
  std::filesystem::path m_executable;
  bool m_bundled;
};

}  // namespace zorvan::shell
