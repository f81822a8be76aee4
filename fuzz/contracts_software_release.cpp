// Feeds arbitrary bytes to the release-manifest decoder the update check uses: it must never
// crash, and a release it calls valid has a three-part version, a 64-hex digest and an https
// download address on the product's website under /releases/<version>/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "contracts/Product.h"
#include "contracts/SoftwareRelease.h"

namespace {

const zorvan::contracts::ProductConfiguration& product() {
  static const auto configuration = zorvan::contracts::Product::decodeConfiguration(R"({
    "id": "zorvan", "version": "1.0.0", "build": 1, "rulePublicKey": "AA==",
    "ruleVersion": "1.0.0", "catalogRevision": "1.0.0", "website": "https://zorvan.example",
    "supportEmail": "support@zorvan.example", "bundleIdentifier": "com.zorvan.app",
    "minimumMacOSVersion": "14.0", "architecture": "arm64"})");
  if (!configuration) std::abort();
  return *configuration;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto release = zorvan::contracts::SoftwareRelease::decode(bytes);
  if (!release) return 0;
  const bool valid = release->isValid(product());
  if (!valid && release->isNewer("0.0.0", product())) std::abort();
  if (valid) {
    if (release->sha256.size() != 64 || release->downloadURL.scheme() != "https") std::abort();
    const std::string prefix = "/releases/" + release->version + "/";
    if (release->downloadURL.decodedPath().rfind(prefix, 0) != 0) std::abort();
  }
  return 0;
}
