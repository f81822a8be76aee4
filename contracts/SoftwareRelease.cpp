#include "contracts/SoftwareRelease.h"

#include <nlohmann/json.hpp>

namespace zorvan::contracts {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isThreePartVersion(std::string_view version) {
  int parts = 0;
  std::size_t i = 0;
  while (true) {
    const std::size_t start = i;
    while (i < version.size() && isDigit(version[i])) ++i;
    if (i == start) return false;
    ++parts;
    if (i == version.size()) return parts == 3;
    if (version[i] != '.' || parts == 3) return false;
    ++i;
  }
}

bool isLowerHexDigest(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!isDigit(c) && !(c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

}  // namespace

int compareNumerically(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t endA = i;
      std::size_t endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      std::string_view runA = a.substr(i, endA - i);
      std::string_view runB = b.substr(j, endB - j);
      while (runA.size() > 1 && runA.front() == '0') runA.remove_prefix(1);
      while (runB.size() > 1 && runB.front() == '0') runB.remove_prefix(1);
      if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
      if (const int order = runA.compare(runB); order != 0) return order < 0 ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j])
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i == a.size() && j == b.size()) return 0;
  return i == a.size() ? -1 : 1;
}

std::optional<SoftwareRelease> SoftwareRelease::decode(std::string_view json) {
  const auto document = nlohmann::json::parse(json, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  const auto version = document.find("version");
  const auto download = document.find("downloadURL");
  const auto sha256 = document.find("sha256");
  if (version == document.end() || !version->is_string() || download == document.end() ||
      !download->is_string() || sha256 == document.end() || !sha256->is_string()) {
    return std::nullopt;
  }
  auto address = WebAddress::parse(download->get<std::string>());
  if (!address) return std::nullopt;
  return SoftwareRelease{version->get<std::string>(), *address, sha256->get<std::string>()};
}

bool SoftwareRelease::isValid(const ProductConfiguration& product) const {
  if (!isThreePartVersion(version) || !isLowerHexDigest(sha256)) return false;
  if (downloadURL.scheme() != "https" || !Product::isTrustedOrigin(downloadURL, product.website)) {
    return false;
  }
  if (downloadURL.user() || downloadURL.password() || downloadURL.port() || downloadURL.query() ||
      downloadURL.fragment()) {
    return false;
  }
  return downloadURL.decodedPath() ==
         "/releases/" + version + "/" + Product::installerFileName(product);
}

bool SoftwareRelease::isNewer(std::string_view other, const ProductConfiguration& product) const {
  return isValid(product) && compareNumerically(version, other) > 0;
}

}  // namespace zorvan::contracts
