#pragma once

// The addresses the settings panes link to, and the rules that decide whether a link is shown.
//
// privacyPolicyUrl(): the website with the language's website locale and "privacy" appended as
// folders ("https://site/zh-CN/privacy/"); none unless the result is https on the website's own
// origin (contracts::Product::isTrustedOrigin), so a misconfigured website shows no link.
// supportMailUrl(): "mailto:" + the address, only for a plain address: exactly one "@" with text
// on both sides, and none of "?&,;%" or white space (which would add recipients, headers or a
// body to the message); anything else gives none and the caller shows the address as plain text.
//
// Pure; any thread.

#include <QUrl>
#include <optional>
#include <string_view>

#include "contracts/AppLanguage.h"
#include "contracts/WebAddress.h"

namespace zorvan::settings {

std::optional<QUrl> privacyPolicyUrl(const contracts::WebAddress& website,
                                     contracts::AppLanguage language);

std::optional<QUrl> supportMailUrl(std::string_view address);

}  // namespace zorvan::settings
