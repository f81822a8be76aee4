#pragma once

// The product's facts and a few small operations several subsystems share.
//
// The facts come from "Product.json" in the resource bundle "Zorvan_ZorvanContracts", read once
// per process at the first use of any fact. Every key is required; there are no defaults. When
// the bundle or the file is missing, unreadable or invalid, that first use prints the reason to
// standard error and to the system log and aborts the process: the application cannot run
// without its product facts. decodeConfiguration() and loadConfiguration() are the same steps
// without the stop, for tests and tools.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "contracts/ResourceBundle.h"
#include "contracts/WebAddress.h"

namespace zorvan::contracts {

struct ProductConfiguration {
  std::string id;
  std::string version;
  std::int64_t build = 0;
  std::string rulePublicKey;
  std::string ruleVersion;
  std::string catalogRevision;
  WebAddress website;
  std::string supportEmail;
  std::string bundleIdentifier;
  std::string minimumMacOSVersion;
  std::string architecture;
};

enum class ConfigurationError {
  missing,     // no bundle or no Product.json in it
  unreadable,  // the file could not be read
  invalid,     // not JSON, a key missing or of the wrong type, or an invalid address
};

struct ConfigurationProblem {
  ConfigurationError error;
  std::string detail;
};

class Product {
 public:
  using Configuration = ProductConfiguration;

  static constexpr std::string_view kBundleName = "Zorvan_ZorvanContracts";

  // Decodes the JSON text: an object whose keys of the table above are all present with their
  // types ("build" an integer, the others strings); "website" and "mailto:" + "supportEmail" must
  // both form valid addresses, the website with a scheme and a host. Other keys are ignored.
  static base::Result<Configuration, ConfigurationProblem> decodeConfiguration(
      std::string_view json);
  static base::Result<Configuration, ConfigurationProblem> loadConfiguration(
      const std::filesystem::path& file);
  // The loaded configuration; the first call loads it or stops the process.
  static const Configuration& configuration();

  static const std::string& id() { return configuration().id; }
  static const std::string& version() { return configuration().version; }
  static std::int64_t build() { return configuration().build; }
  static const std::string& rulePublicKey() { return configuration().rulePublicKey; }
  static const std::string& ruleVersion() { return configuration().ruleVersion; }
  static const std::string& catalogRevision() { return configuration().catalogRevision; }
  static const WebAddress& website() { return configuration().website; }
  static const std::string& supportEmail() { return configuration().supportEmail; }
  static const std::string& minimumMacOSVersion() { return configuration().minimumMacOSVersion; }
  static const std::string& architecture() { return configuration().architecture; }

  // "mailto:" + supportEmail.
  static WebAddress supportURL();
  // website + "releases/latest.json".
  static WebAddress updateManifestURL();
  // id + "-macOS-" + architecture + ".pkg".
  static std::string installerFileName();
  static std::string installerFileName(const Configuration& configuration);

  // home + "Library/Application Support/zorvan"; computed only, never created here.
  static std::filesystem::path dataDirectory();
  static std::filesystem::path dataDirectory(const std::filesystem::path& home);

  // Whether `address` has the website's scheme, host and port (each absent on both sides or equal
  // as exact strings) and no user name or password. Path, query and fragment are not looked at.
  static bool isTrustedOrigin(const WebAddress& address);
  static bool isTrustedOrigin(const WebAddress& address, const WebAddress& website);

  // The bundle of that name (see ResourceBundle.h), cached per name; falls back to
  // ResourceBundle::main() and never fails.
  static ResourceBundle resources(std::string_view name);

  Product() = delete;
};

}  // namespace zorvan::contracts
