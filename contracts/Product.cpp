#include "contracts/Product.h"

#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "contracts/UserHome.h"

namespace zorvan::contracts {
namespace {

ConfigurationProblem invalid(std::string detail) {
  return {ConfigurationError::invalid, std::move(detail)};
}

[[noreturn]] void stopWithoutConfiguration(const ConfigurationProblem& problem) {
  const char* what = problem.error == ConfigurationError::missing      ? "missing"
                     : problem.error == ConfigurationError::unreadable ? "unreadable"
                                                                       : "invalid";
  std::fprintf(stderr, "Zorvan cannot run: the product configuration Product.json is %s (%s)\n",
               what, problem.detail.c_str());
  syslog(LOG_CRIT, "product configuration Product.json is %s", what);
  std::abort();
}

base::Result<ProductConfiguration, ConfigurationProblem> loadShipped() {
  const ResourceBundle bundle = Product::resources(Product::kBundleName);
  const auto file = bundle.resource("Product", "json");
  if (!file) {
    return base::failure(ConfigurationProblem{ConfigurationError::missing,
                                              "not found in " + bundle.folder().string()});
  }
  return Product::loadConfiguration(*file);
}

ResourceBundle searchNextToExecutable(std::string_view name) {
  const ResourceBundle fallback = ResourceBundle::main();
  const auto executable = runningExecutable();
  if (!executable) return fallback;
  return findResourceBundle(name, bundleSearchFolders(*executable), fallback);
}

}  // namespace

base::Result<ProductConfiguration, ConfigurationProblem> Product::decodeConfiguration(
    std::string_view json) {
  const auto document = nlohmann::json::parse(json, nullptr, false);
  if (document.is_discarded()) return base::failure(invalid("not JSON"));
  if (!document.is_object()) return base::failure(invalid("not a JSON object"));

  ProductConfiguration out{{}, {}, 0, {}, {}, {}, *WebAddress::parse("x:"), {}, {}, {}, {}};
  std::string missing;
  auto text = [&](const char* key, std::string& into) {
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string()) {
      if (missing.empty()) missing = key;
      return;
    }
    into = found->get<std::string>();
  };
  text("id", out.id);
  text("version", out.version);
  text("rulePublicKey", out.rulePublicKey);
  text("ruleVersion", out.ruleVersion);
  text("catalogRevision", out.catalogRevision);
  text("supportEmail", out.supportEmail);
  text("bundleIdentifier", out.bundleIdentifier);
  text("minimumMacOSVersion", out.minimumMacOSVersion);
  text("architecture", out.architecture);
  std::string website;
  text("website", website);
  if (const auto build = document.find("build");
      build == document.end() || !build->is_number_integer() ||
      (build->is_number_unsigned() && build->get<std::uint64_t>() > INT64_MAX)) {
    if (missing.empty()) missing = "build";
  } else {
    out.build = build->get<std::int64_t>();
  }
  if (!missing.empty())
    return base::failure(invalid("key \"" + missing + "\" missing or mistyped"));

  const auto address = WebAddress::parse(website);
  if (!address || !address->scheme() || !address->host()) {
    return base::failure(invalid("website is not a valid address"));
  }
  out.website = *address;
  if (!WebAddress::parse("mailto:" + out.supportEmail)) {
    return base::failure(invalid("supportEmail does not form a mail address"));
  }
  return out;
}

base::Result<ProductConfiguration, ConfigurationProblem> Product::loadConfiguration(
    const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    std::error_code error;
    const bool exists = std::filesystem::exists(file, error);
    return base::failure(ConfigurationProblem{
        exists ? ConfigurationError::unreadable : ConfigurationError::missing, file.string()});
  }
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  if (stream.bad()) {
    return base::failure(ConfigurationProblem{ConfigurationError::unreadable, file.string()});
  }
  return decodeConfiguration(bytes.str());
}

const ProductConfiguration& Product::configuration() {
  static const ProductConfiguration loaded = [] {
    auto result = loadShipped();
    if (!result) stopWithoutConfiguration(result.error());
    return std::move(result).value();
  }();
  return loaded;
}

WebAddress Product::supportURL() { return *WebAddress::parse("mailto:" + supportEmail()); }

WebAddress Product::updateManifestURL() {
  return website().appendingPathComponent("releases").appendingPathComponent("latest.json");
}

std::string Product::installerFileName() { return installerFileName(configuration()); }

std::string Product::installerFileName(const Configuration& configuration) {
  return configuration.id + "-macOS-" + configuration.architecture + ".pkg";
}

std::filesystem::path Product::dataDirectory() { return dataDirectory(userHomeDirectory()); }

std::filesystem::path Product::dataDirectory(const std::filesystem::path& home) {
  return home / "Library" / "Application Support" / "zorvan";
}

bool Product::isTrustedOrigin(const WebAddress& address) {
  return isTrustedOrigin(address, website());
}

bool Product::isTrustedOrigin(const WebAddress& address, const WebAddress& website) {
  return address.scheme() == website.scheme() && address.host() == website.host() &&
         address.port() == website.port() && !address.user() && !address.password();
}

ResourceBundle Product::resources(std::string_view name) {
  static ResourceBundleCache cache(&searchNextToExecutable);
  return cache.get(name);
}

}  // namespace zorvan::contracts
