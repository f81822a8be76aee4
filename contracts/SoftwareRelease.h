#pragma once

// One downloadable release, as a release manifest describes it: {"version", "downloadURL",
// "sha256"}, all three required.
//
// A release is valid when its version is three dot-separated decimal numbers, its digest is 64
// lower-case hexadecimal characters, and its download address is https on the product's origin
// with no user, password, port, query or fragment and the decoded path exactly
// "/releases/<version>/<installer file name>". The checks return false instead of failing.

#include <optional>
#include <string>
#include <string_view>

#include "contracts/Product.h"
#include "contracts/WebAddress.h"

namespace zorvan::contracts {

struct SoftwareRelease {
  std::string version;
  WebAddress downloadURL;
  std::string sha256;

  // Nothing when the text is not such an object or a key is missing, mistyped or not an address.
  static std::optional<SoftwareRelease> decode(std::string_view json);

  bool isValid() const { return isValid(Product::configuration()); }
  bool isValid(const ProductConfiguration& product) const;
  // True when valid and `version` compares greater than `other`, runs of digits compared as
  // numbers (1.10.0 is newer than 1.9.0).
  bool isNewer(std::string_view other) const { return isNewer(other, Product::configuration()); }
  bool isNewer(std::string_view other, const ProductConfiguration& product) const;

  friend bool operator==(const SoftwareRelease&, const SoftwareRelease&) = default;
};

// Compares like a numeric string comparison: runs of decimal digits compare by their value, other
// characters one by one. Returns <0, 0 or >0.
int compareNumerically(std::string_view a, std::string_view b);

}  // namespace zorvan::contracts
