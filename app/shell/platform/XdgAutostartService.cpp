/*
 * Manages this executable's XDG autostart entry. status() reads the entry with a size cap,
 * refusing links, and parses only its [Desktop Entry] keys. It then compares Exec with execValue()
 * for the current executable. registerItem() writes that same Exec line, and unregisterItem()
 * unlinks the file. Every operation first needs m_bundled, which is fixed at construction. Because
 * the Exec match must be exact, an entry written for another path or with other quoting reads as
 * notRegistered.
 */
#include "app/shell/platform/XdgAutostartService.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

#include "app/shell/installation/ApplicationBundle.h"
#include "app/shell/preferences/SettingsPreferences.h"
#include "base/Files.h"
#include "contracts/UserHome.h"

namespace zorvan::shell {
namespace {

// Upper bound handed to readRegularFile when status() reads the entry.
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

// Strips spaces and tabs at the front, and spaces, tabs and a carriage return at the end, so CRLF
// files parse. E.g. "  Exec=x\r" gives "Exec=x", and a blank line gives "".
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// The keys of the [Desktop Entry] group, as written (values not unescaped).
std::map<std::string, std::string> desktopEntryKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  bool inGroup = false;
  for (std::string line; std::getline(lines, line);) {
    const std::string clean = trimmed(line);
    if (clean.empty() || clean.front() == '#') continue;
    // Any group header resets the state, so keys in later groups such as desktop actions are
    // skipped.
    if (clean.front() == '[') {
      inGroup = clean == "[Desktop Entry]";
      continue;
    }
    const auto equals = clean.find('=');
    // Lines outside the group or without '=' are ignored rather than treated as errors.
    if (!inGroup || equals == std::string::npos) continue;
    // A key given twice takes its last value, as GLib reads it.
    keys.insert_or_assign(trimmed(std::string_view(clean).substr(0, equals)),
                          trimmed(std::string_view(clean).substr(equals + 1)));
  }
  return keys;
}

}  // namespace

XdgAutostartService::XdgAutostartService(std::filesystem::path autostartFolder,
                                         std::filesystem::path executable)
    : m_folder(std::move(autostartFolder)),
      m_executable(std::move(executable)),
      m_bundled(runsFromApplicationBundle(m_executable)) {}

std::filesystem::path XdgAutostartService::userAutostartFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // preferencesFilePath() is <config home>/zorvan/Zorvan.json: its folder's parent is the home.
  const auto preferences = preferencesFilePath(
      config ? std::optional<std::string>(config) : std::nullopt, contracts::userHomeDirectory());
  // E.g. ~/.config/zorvan/Zorvan.json gives ~/.config/autostart.
  return preferences.parent_path().parent_path() / "autostart";
}

std::optional<std::string> XdgAutostartService::execValue(const std::filesystem::path& executable) {
  // The argument is always quoted; inside the quotes ", `, $ and \ take a backslash, and % is
  // doubled (a field code otherwise). The value is then a string value, whose own escaping
  // doubles every backslash again.
  std::string quoted = "\"";
  for (const char c : executable.string()) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters have no escape inside a quoted Exec argument. Such a path gives nothing,
    // so status() reports notRegistered and registerItem() fails.
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  // Second escaping layer. E.g. /a b$c is first quoted as "/a b\$c", then every backslash is
  // doubled, giving "/a b\\$c".
  for (const char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

LoginItemStatus XdgAutostartService::status() const {
  // An unbundled executable never reports a registration, even if an entry file exists.
  if (!m_bundled) return LoginItemStatus::notFound;
  const auto text = base::readRegularFile(entryFile(), kMaxEntryBytes, base::LinkRule::refuse);
  if (!text) return LoginItemStatus::notRegistered;
  const auto keys = desktopEntryKeys(*text);
  const auto value = [&keys](const char* key) {
    const auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
  };
  // Values are compared as raw text, so "True" or "FALSE" does not hide the entry.
  if (value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false") {
    return LoginItemStatus::notRegistered;
  }
  const auto exec = execValue(m_executable);
  return exec && value("Exec") == *exec ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

bool XdgAutostartService::registerItem() {
  if (!m_bundled) return false;
  const auto exec = execValue(m_executable);
  if (!exec) return false;
  // makeFolders and writeFileAtomically signal failure with a truthy result, hence the early
  // return here and the negation below.
  if (base::makeFolders(m_folder, 0700)) return false;
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Zorvan\n"
      "Exec=" +
      *exec +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return !base::writeFileAtomically(entryFile(), entry, 0600);
}

bool XdgAutostartService::unregisterItem() {
  if (!m_bundled) return false;
  // A missing entry is already unregistered. errno is read only when unlink failed, because of
  // short-circuit evaluation.
  return ::unlink(entryFile().c_str()) == 0 || errno == ENOENT;
}

}  // namespace zorvan::shell
