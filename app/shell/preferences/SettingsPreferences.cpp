#include "app/shell/preferences/SettingsPreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cerrno>
#include <cstdlib>

#include "contracts/UserHome.h"

namespace zorvan::shell {
namespace {

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
  const QByteArray bytes = device.readAll();
  // A file made empty by openJsonFile() (or by hand) holds no values; it is not corrupt.
  if (bytes.trimmed().isEmpty()) return true;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
  const QJsonObject object = document.object();
  for (auto member = object.begin(); member != object.end(); ++member) {
    map.insert(member.key(), member.value().toVariant());
  }
  return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
  QJsonObject object;
  for (auto entry = map.begin(); entry != map.end(); ++entry) {
    object.insert(entry.key(), QJsonValue::fromVariant(entry.value()));
  }
  const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
  return device.write(bytes) == bytes.size();
}

// Creates the missing folders of `folder` one by one with mode 0700 (the umask may only narrow it).
void makePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

QSettings::Format jsonSettingsFormat() {
  static const QSettings::Format format = QSettings::registerFormat("json", readJson, writeJson);
  return format;
}

SettingsPreferences::SettingsPreferences(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings)) {}

std::unique_ptr<SettingsPreferences> SettingsPreferences::openJsonFile(
    const std::filesystem::path& file) {
  makePrivateFolders(file.parent_path());
  // Created here with its final mode: QSettings would create it with the umask's mode, and it
  // keeps the mode of an existing file when it rewrites it.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  return std::make_unique<SettingsPreferences>(
      std::make_unique<QSettings>(QString::fromStdString(file.string()), jsonSettingsFormat()));
}

QVariant SettingsPreferences::stored(const QString& key) const { return m_settings->value(key); }

void SettingsPreferences::store(const QString& key, const QVariant& value) {
  if (value.isValid()) {
    m_settings->setValue(key, value);
  } else {
    m_settings->remove(key);
  }
  m_settings->sync();
}

std::filesystem::path preferencesFilePath(const std::optional<std::string>& xdgConfigHome,
                                          const std::filesystem::path& home) {
  // The base directory specification ignores a relative XDG_CONFIG_HOME.
  std::filesystem::path config = home / ".config";
  if (xdgConfigHome && !xdgConfigHome->empty() && xdgConfigHome->front() == '/') {
    config = *xdgConfigHome;
  }
  return config / "zorvan" / "Zorvan.json";
}

Preferences& userPreferences() {
  static Preferences* const preferences = [] {
#if defined(Q_OS_MACOS)
    // "zorvan.com" + "app" is the domain com.zorvan.app: the bundle's own user defaults.
    return new SettingsPreferences(std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, "zorvan.com", "app"));
#else
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return SettingsPreferences::openJsonFile(
               preferencesFilePath(config ? std::optional<std::string>(config) : std::nullopt,
                                   contracts::userHomeDirectory()))
        .release();
#endif
  }();
  return *preferences;
}

}  // namespace zorvan::shell
