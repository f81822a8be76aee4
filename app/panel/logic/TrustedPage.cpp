#include "app/panel/logic/TrustedPage.h"

#include "app/shell/text/QtText.h"
#include "contracts/Product.h"

namespace zorvan::panel {

std::optional<TrustedPage> trustedPage(std::string_view address,
                                       const contracts::WebAddress& website) {
  const auto parsed = contracts::WebAddress::parse(address);
  if (!parsed || parsed->scheme() != "https" || !parsed->host() || parsed->host()->empty() ||
      !contracts::Product::isTrustedOrigin(*parsed, website)) {
    return std::nullopt;
  }
  // The text already passed a strict parse; QUrl must read it the same way, escapes untouched.
  QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(parsed->text()), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return TrustedPage{std::move(url), shell::toQString(*parsed->host())};
}

std::optional<TrustedPage> trustedPage(std::string_view address) {
  return trustedPage(address, contracts::Product::website());
}

}  // namespace zorvan::panel
