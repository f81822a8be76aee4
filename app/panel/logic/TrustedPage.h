#pragma once

// The web pages the panel opens (a finding's guide and its related page): only https addresses
// on the product website's origin (same host and port, no user name or password; see
// contracts::Product::isTrustedOrigin). Anything else, or text that is no address at all, gives
// no page, so the caller shows no link.
//
// Pages open through a LinkOpener that the caller injects (QDesktopServices::openUrl in the
// application), so tests see exactly what would be opened. Pure; any thread.

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string_view>

#include "contracts/WebAddress.h"

namespace zorvan::panel {

using LinkOpener = std::function<void(const QUrl&)>;

struct TrustedPage {
  QUrl url;
  QString host;  // the link's label where the page is named by its host

  friend bool operator==(const TrustedPage&, const TrustedPage&) = default;
};

std::optional<TrustedPage> trustedPage(std::string_view address,
                                       const contracts::WebAddress& website);
// Against the product's own website.
std::optional<TrustedPage> trustedPage(std::string_view address);

}  // namespace zorvan::panel
