#include "app/settings/logic/PaneLinks.h"

#include <algorithm>

#include "contracts/Product.h"

namespace zorvan::settings {

std::optional<QUrl> privacyPolicyUrl(const contracts::WebAddress& website,
                                     contracts::AppLanguage language) {
  const contracts::WebAddress address =
      website.appendingPathComponent(language.websiteLocale(), true)
          .appendingPathComponent("privacy", true);
  if (address.scheme() != "https" || !contracts::Product::isTrustedOrigin(address, website)) {
    return std::nullopt;
  }
  const QUrl url(QString::fromStdString(address.text()), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

std::optional<QUrl> supportMailUrl(std::string_view address) {
  const auto at = address.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size() ||
      address.find('@', at + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  // Control characters and non-ASCII bytes count as unsafe too: they have no place in a plain
  // address and could hide white space from the check.
  const bool plain = std::all_of(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7f &&
           std::string_view("?&,;%").find(c) == std::string_view::npos;
  });
  if (!plain) return std::nullopt;
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
  if (!url.isValid()) return std::nullopt;
  return url;
}

}  // namespace zorvan::settings
