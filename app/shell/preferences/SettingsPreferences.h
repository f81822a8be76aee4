#pragma once

// Preferences kept by QSettings.
//
// On Linux they are one JSON file (the registered format jsonSettingsFormat()): a top-level object
// with one member per key, JSON types kept (true/false, numbers, texts, arrays of texts), so a
// one-element list stays a list. A file that is not a JSON object reads as empty: every key shows
// its default, and the next write replaces the file. Writes are atomic (temporary file + rename)
// and synced before the setter returns. The file's folder is created with mode 0700 and the file
// itself with mode 0600 before QSettings first touches them; QSettings keeps the mode on rewrite.
//
// Note that QSettings shares one in-memory copy of a file between all instances of a process.

#include <QSettings>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/preferences/Preferences.h"

namespace zorvan::shell {

class SettingsPreferences final : public Preferences {
 public:
  explicit SettingsPreferences(std::unique_ptr<QSettings> settings);
  // The JSON file at `file`, its folder and the file created first when missing.
  static std::unique_ptr<SettingsPreferences> openJsonFile(const std::filesystem::path& file);

  const QSettings& settings() const { return *m_settings; }

 protected:
  QVariant stored(const QString& key) const override;
  void store(const QString& key, const QVariant& value) override;

 private:
  std::unique_ptr<QSettings> m_settings;
};

// The JSON format for QSettings, registered once per process.
QSettings::Format jsonSettingsFormat();

// Where the Linux preferences live: <config>/zorvan/Zorvan.json, where <config> is
// `xdgConfigHome` when it is an absolute path, else home + ".config".
std::filesystem::path preferencesFilePath(const std::optional<std::string>& xdgConfigHome,
                                          const std::filesystem::path& home);

// The current user's preferences (Linux: preferencesFilePath() of XDG_CONFIG_HOME and the home
// folder; macOS: the application's native user defaults). Made at first use, never destroyed; for
// the process-wide managers. Everything else takes a Preferences& from its owner.
Preferences& userPreferences();

}  // namespace zorvan::shell
